// SSH and RLogin addresses, the RLogin client's messages, the login line's prompts, and an
// RLogin call through the built modem to a server written here.
#include <gtest/gtest.h>

#include <pwd.h>

#include "modem_fixture.h"
#include "vrmodem/login_line.h"
#include "vrmodem/modem_directory.h"
#include "vrmodem/rlogin.h"

namespace {

// Directory lines are number, address and call kind; LookUpNumber reads a dialed string either as
// such a number or as a direct address, and its kind prefix matches regardless of case, as ssh,
// SSH and RLOGIN show.
TEST(LoginAddress, SshAndRloginAddressesAreReadWithUserAndPortOrRefused)
{
    struct Case {
        const char *dialed;
        bool found;
        CallKind kind;
        const char *user, *host;
        int port;
    };
    const std::string directory = "30  bob@bbs.example.org      ssh\n"
                                  "31  bbs.example.org:2222     ssh\n"
                                  "32  ann@[::1]:5130           rlogin\n"
                                  "33  -oProxyCommand=x@host    ssh\n"
                                  "34  bbs.example.org          RLOGIN\n";
    // Defaults: an SSH address without a port gets 22 and an RLogin one 513, and ann@[::1]:5130
    // loses its brackets. Refused rows cover a user or host starting with '-', a space or control
    // byte in the user, an empty host, and port 70000, which is above 65535.
    const Case cases[] = {
        {"30", true, CallKind::Ssh, "bob", "bbs.example.org", 22},
        {"31", true, CallKind::Ssh, "", "bbs.example.org", 2222},
        {"32", true, CallKind::Rlogin, "ann", "::1", 5130},
        {"33", false, CallKind::Ssh, "", "", 0},  // an option-like user name is no entry
        {"34", true, CallKind::Rlogin, "", "bbs.example.org", 513},
        {"ssh:127.0.0.1", true, CallKind::Ssh, "", "127.0.0.1", 22},
        {"SSH:guest@bbs.example.org:2022", true, CallKind::Ssh, "guest", "bbs.example.org", 2022},
        {"rlogin:sam@localhost", true, CallKind::Rlogin, "sam", "localhost", 513},
        {"ssh:-oProxyCommand=sh@host", false, CallKind::Ssh, "", "", 0},
        {"ssh:a b@host", false, CallKind::Ssh, "", "", 0},
        {"ssh:\x1b[2J@host", false, CallKind::Ssh, "", "", 0},
        {"ssh:bob@-host", false, CallKind::Ssh, "", "", 0},
        {"ssh:bob@", false, CallKind::Ssh, "", "", 0},
        {"rlogin:host:70000", false, CallKind::Rlogin, "", "", 0},
    };
    for (const Case &c : cases) {
        DialTarget target;
        std::string why;
        bool found = LookUpNumber(c.dialed, &directory, target, why);
        // ASSERT stops at the first row whose outcome differs and puts why in the message; the
        // other fields are compared only for addresses that were found.
        ASSERT_EQ(found, c.found) << "'" << c.dialed << "' " << why;
        if (!found)
            continue;
        EXPECT_EQ(target.kind, c.kind) << c.dialed;
        EXPECT_EQ(target.user, c.user) << c.dialed;
        EXPECT_EQ(target.host, c.host) << c.dialed;
        EXPECT_EQ(target.port, c.port) << c.dialed;
    }
}

TEST(RloginClient, StartsWithFourFieldsSkipsTheAnswerAndReportsItsWindow)
{
    RloginClient client("local", "remote", "vt102", 38400, 25, 80);
    // Built with an explicit length, 26 = 1 + 5 + 1 + 6 + 1 + 11 + 1, because a plain char pointer
    // would stop at the first NUL.
    EXPECT_EQ(client.StartMessage(), std::string("\0local\0remote\0vt102/38400\0", 26));

    std::string shown;
    const uint8_t first[] = {0, 'h', 'i', 0};
    client.FromNetwork(first, sizeof first, shown);
    EXPECT_EQ(shown, std::string("hi\0", 3)) << "only the first NUL is the server's answer";

    std::string reply;
    client.Urgent(0x02, reply);  // flush output: nothing to say
    EXPECT_EQ(reply, "");
    // 0x80 asks for the window: the reply is ff ff s s, then rows 0x0019 = 25, columns 0x0050 = 80
    // and two zero fields, each two bytes big-endian, 12 bytes in all.
    client.Urgent(0x80, reply);
    EXPECT_EQ(reply, std::string("\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00", 12));

    RloginClient refused("a", "b", "ansi", 9600, 24, 80);
    std::string text;
    const uint8_t no[] = {1, 'P', 'e', 'r', 'm'};
    refused.FromNetwork(no, sizeof no, text);
    EXPECT_EQ(text, "\x01Perm") << "a refusal is shown as the server sent it";
}

struct LinePair {
    int fd[2];
    // fd[0] is the login line's side and fd[1] stands for the caller's terminal; the destructor
    // closes whatever both hold.
    LinePair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
    ~LinePair()
    {
        close(fd[0]);
        close(fd[1]);
    }
};

TEST(LoginLine, AnswersAreTypedWithEchoOnlyWhereAskedAndPromptsLoseTheirControls)
{
    LinePair pair;
    LoginLine line(pair.fd[0], pair.fd[0]);
    Reader terminal(pair.fd[1]);

    // 0x7f deletes the z, so the answer is yes. The echo shows the erase as backspace, space,
    // backspace, and CR ends the answer and is echoed as CR LF.
    SendAll(pair.fd[1], "yez\x7fs\r");
    std::string answer;
    ASSERT_TRUE(line.Ask("Trust \x1b[2Jit\x9b? ", true, answer));
    EXPECT_EQ(answer, "yes");
    ASSERT_TRUE(terminal.WaitFor("\r\n"));
    EXPECT_EQ(terminal.Seen(), "Trust [2Jit? yez\b \bs\r\n") << "ESC and the C1 CSI are left out";

    SendAll(pair.fd[1], "\nsecret\r\n");  // the LF left over from CR LF belongs to the last answer
    ASSERT_TRUE(line.Ask("Password: ", false, answer));
    EXPECT_EQ(answer, "secret");
    ASSERT_TRUE(terminal.WaitFor("Password: \r\n")) << "the password is not echoed";

    SendAll(pair.fd[1], "no\x03");
    EXPECT_FALSE(line.Ask("again: ", true, answer)) << "Ctrl-C gives up";
    close(pair.fd[1]);
    // A fresh unconnected socket takes the closed number, so ~LinePair closes a descriptor it
    // owns; the line's peer is already gone, and Ask reports that.
    pair.fd[1] = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_FALSE(line.Ask("gone: ", true, answer)) << "the caller hung up";
}

// USER when it is set and non-empty, otherwise the password entry's name for the real user ID,
// otherwise empty.
std::string LoginName()
{
    const char *user = std::getenv("USER");
    if (user && *user)
        return user;
    const passwd *entry = getpwuid(getuid());
    return entry ? entry->pw_name : "";
}

TEST(ModemRlogin, ACallStartsAsRloginSaysAnswersTheWindowRequestAndCarriesEveryByte)
{
    LoopbackServer server;
    ModemProcess modem("", {"--rows", "30"});
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Connected());
    client.Send("ATDT rlogin:guest@127.0.0.1:" + std::to_string(server.Port()) + "\r");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(client.Received().WaitFor("CONNECT"));

    // std::string(1, '\0') puts a real NUL first; ansi/38400 is the terminal field this modem is
    // expected to send.
    std::string start = std::string(1, '\0') + LoginName() + '\0' + "guest" + '\0' + "ansi/38400" + '\0';
    ASSERT_TRUE(server.Received().WaitFor(start)) << "start message as RFC 1282 lays it out";

    server.Send(std::string(1, '\0') + "Welcome\r\n");
    ASSERT_TRUE(client.Received().WaitFor("Welcome\r\n"));
    EXPECT_EQ(client.Received().Seen().find(std::string("CONNECT 38400\r\n\0", 16)), std::string::npos)
        << "the server's answer byte is not data";

    // An urgent 0x80 sent out of band asks for the window; the reply carries rows 0x1e, the 30
    // given by --rows, and 80 columns.
    ASSERT_EQ(send(server.Connection(), "\x80", 1, MSG_OOB), 1);
    ASSERT_TRUE(server.Received().WaitFor(std::string("\xff\xffss\x00\x1e\x00\x50\x00\x00\x00\x00", 12)))
        << "the window size, 80 x 30";

    // All 256 byte values, 0 and 0xff among them, must arrive unchanged in each direction.
    std::string every;
    for (int i = 0; i < 256; ++i)
        every += static_cast<char>(i);
    server.Send(every);
    ASSERT_TRUE(client.Received().WaitFor(every));
    client.Send(every);
    ASSERT_TRUE(server.Received().WaitFor(every));

    // Closing the server side ends the call, and the modem reports NO CARRIER.
    server.CloseConnection();
    EXPECT_TRUE(client.Received().WaitFor("NO CARRIER"));
}

}
