// SSH calls through the built modem to a real OpenSSH server on loopback: the host key is
// trusted once and then known, a replaced key refuses the call, logins by key and by a
// password typed on the line, and files crossing the channel unchanged.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include "modem_fixture.h"
#include "openssh_server.h"
#include "platform/serial/serial.h"

namespace {

namespace fs = std::filesystem;

std::string LoginName()
{
    const passwd *entry = getpwuid(geteuid());
    // With no passwd entry for the effective uid, "root" is used as the login name.
    return entry ? entry->pw_name : "root";
}

// HOME (and with it ~/.ssh) in the scratch directory for the test's length; no agent.
class ScratchHome {
public:
    // Saves HOME and SSH_AUTH_SOCK, points HOME at the scratch directory with an .ssh directory
    // inside it, and unsets the agent so ssh uses only the key files there.
    explicit ScratchHome(const std::string &home)
    {
        if (const char *h = std::getenv("HOME"))
            old_ = h;
        if (const char *a = std::getenv("SSH_AUTH_SOCK"))
            agent_ = a;
        fs::create_directories(home + "/.ssh");
        setenv("HOME", home.c_str(), 1);
        unsetenv("SSH_AUTH_SOCK");
    }
    // Puts HOME back and restores the agent socket only if one was set before.
    ~ScratchHome()
    {
        setenv("HOME", old_.c_str(), 1);
        if (!agent_.empty())
            setenv("SSH_AUTH_SOCK", agent_.c_str(), 1);
    }

private:
    std::string old_, agent_;
};

std::string DialSsh(const OpenSshServer &server)
{
    // Builds "ATDT ssh:user@host:port" followed by CR; the port is the server's per-run port, not
    // 22.
    return "ATDT ssh:" + LoginName() + "@127.0.0.1:" + std::to_string(server.Port()) + "\r";
}

// The shell answers a command whose answer differs from what was typed.
bool ShellAnswers(ModemClient &client)
{
    // The typed text contains $((6*7)); only a shell that actually ran the command prints 42, so
    // an echo of the typed line cannot match "vr42ok".
    client.Send("echo vr$((6*7))ok\r");
    return client.Received().WaitFor("vr42ok", 15000);
}

// A scratch directory holding HOME and a real sshd; unless the server asks for passwords, the
// user has a key pair the server takes.
struct SshScene {
    // Gets a key pair only when sshd is usable and logins are by key; a password scene keeps
    // keyReady false.
    explicit SshScene(bool passwords)
        : home(scratch.Path() + "/home"), server(scratch.Path() + "/sshd", passwords)
    {
        std::string key = scratch.Path() + "/home/.ssh/id_ed25519";
        if (server.WhyNot().empty() && !passwords && OpenSshServer::MakeKeyPair(key)) {
            server.Authorize(key + ".pub");
            keyReady = true;
        }
    }
    // Declared first because members are initialized in declaration order, and the initializers of
    // home and server both read scratch.Path().
    ScratchDir scratch{"vr-ssh-"};
    ScratchHome home;
    OpenSshServer server;
    bool keyReady = false;
};

// The modem's next client once the last one's hang-up has been seen.
std::unique_ptr<ModemClient> ClientWhenFree(ModemProcess &modem)
{
    // A client that gets "busy" within 100 ms arrived before the previous hang-up was processed;
    // it is dropped and a new one is tried 50 ms later, up to 100 times.
    for (int i = 0; i < 100; ++i) {
        auto client = std::make_unique<ModemClient>(modem.SocketPath());
        if (!client->Received().WaitFor("busy", 100))
            return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After all the retries, a client is returned without the check, and the caller's own waits
    // decide the outcome.
    return std::make_unique<ModemClient>(modem.SocketPath());
}

TEST(ModemSsh, AnUnknownHostKeyIsTrustedOnYesThenKnownAndAReplacedOneRefused)
{
    SshScene scene(false);
    if (!scene.server.WhyNot().empty())
        GTEST_SKIP() << scene.server.WhyNot();
    ASSERT_TRUE(scene.keyReady);
    const ScratchDir &scratch = scene.scratch;
    OpenSshServer &server = scene.server;
    std::string knownHosts = scratch.Path() + "/home/.ssh/known_hosts";

    ModemProcess modem;
    {
        ModemClient client(modem.SocketPath());
        client.Send(DialSsh(server));
        ASSERT_TRUE(client.Received().WaitFor("is not known", 15000)) << client.Received().Seen();
        ASSERT_TRUE(client.Received().WaitFor(server.Fingerprint())) << "the offered key's fingerprint";
        ASSERT_TRUE(client.Received().WaitFor("Trust this host key (yes/no)? "));
        // Anything other than yes or no must bring the same question back.
        client.Send("maybe\r");
        ASSERT_TRUE(client.Received().WaitFor("Trust this host key (yes/no)? ")) << "asked again";
        client.Send("yes\r");
        ASSERT_TRUE(client.Received().WaitFor("CONNECT 38400", 15000)) << client.Received().Seen();
        // DCD must be on while the call is up.
        EXPECT_EQ(modem.Lines() & MODEM_DCD, MODEM_DCD) << "carrier follows the call";
        EXPECT_TRUE(ShellAnswers(client));
        client.Send("exit\r");
        EXPECT_TRUE(client.Received().WaitFor("NO CARRIER", 15000)) << "the host ended the call";
    }
    std::string stored = ReadFile(knownHosts);
    // ssh records a host on a port other than 22 as "[address]:port", so the port in the stored
    // entry identifies this server.
    EXPECT_NE(stored.find("[127.0.0.1]:" + std::to_string(server.Port())), std::string::npos) << stored;
    struct stat st{};
    ASSERT_EQ(stat(knownHosts.c_str(), &st), 0);
    // The known-hosts file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    {
        auto client = ClientWhenFree(modem);
        client->Send(DialSsh(server));
        ASSERT_TRUE(client->Received().WaitFor("CONNECT 38400", 15000)) << client->Received().Seen();
        // Seen() holds everything received on this client, so it must contain no trust prompt at
        // all.
        EXPECT_EQ(client->Received().Seen().find("Trust"), std::string::npos) << "a known key connects silently";
        EXPECT_TRUE(ShellAnswers(*client));
    }

    std::string oldFingerprint = server.Fingerprint();
    // Restarts sshd on the same port with a new key, so the stored entry no longer matches what
    // the server offers.
    ASSERT_TRUE(server.ReplaceHostKey()) << server.WhyNot();
    {
        auto client = ClientWhenFree(modem);
        client->Send(DialSsh(server));
        ASSERT_TRUE(client->Received().WaitFor("HOST KEY FOR 127.0.0.1 HAS CHANGED", 15000))
            << client->Received().Seen();
        ASSERT_TRUE(client->Received().WaitFor("NO CARRIER", 15000));
        const std::string &seen = client->Received().Seen();
        // The refusal must show both the offered fingerprint and the one on record.
        EXPECT_NE(seen.find(server.Fingerprint()), std::string::npos) << "the offered key";
        EXPECT_NE(seen.find(oldFingerprint), std::string::npos) << "the known key";
        EXPECT_EQ(seen.find("CONNECT"), std::string::npos);
        EXPECT_EQ(modem.Lines() & MODEM_DCD, 0);
    }
    EXPECT_EQ(ReadFile(knownHosts), stored) << "a refused key changes nothing";
}

TEST(ModemSsh, AKeyTrustedWithTheModemsOwnFileIsStoredThere)
{
    SshScene scene(false);
    if (!scene.server.WhyNot().empty())
        GTEST_SKIP() << scene.server.WhyNot();
    ASSERT_TRUE(scene.keyReady);
    const ScratchDir &scratch = scene.scratch;
    OpenSshServer &server = scene.server;
    std::string own = scratch.Path() + "/modem/known_hosts";

    // The modem writes trusted keys to the file named by --known-hosts, not to the user's ~/.ssh.
    ModemProcess modem("", {"--known-hosts", own});
    ModemClient client(modem.SocketPath());
    client.Send(DialSsh(server));
    ASSERT_TRUE(client.Received().WaitFor("Trust this host key (yes/no)? ", 15000)) << client.Received().Seen();
    // The answer ends with CR LF; the extra LF must not spoil the yes.
    client.Send("yes\r\n");
    ASSERT_TRUE(client.Received().WaitFor("CONNECT", 15000)) << client.Received().Seen();
    EXPECT_NE(ReadFile(own).find("[127.0.0.1]:"), std::string::npos);
    // The scratch HOME's ~/.ssh/known_hosts must never have been created.
    EXPECT_FALSE(fs::exists(scratch.Path() + "/home/.ssh/known_hosts")) << "the user's file is left alone";
}

TEST(ModemSsh, APasswordIsTypedOnTheLineWithoutEchoAndAWrongOneIsAskedAgain)
{
    SshScene scene(true);
    if (!scene.server.WhyNot().empty())
        GTEST_SKIP() << scene.server.WhyNot();
    const ScratchDir &scratch = scene.scratch;
    OpenSshServer &server = scene.server;

    ModemProcess modem("", {"--known-hosts", scratch.Path() + "/known_hosts"});
    ModemClient client(modem.SocketPath());
    client.Send(DialSsh(server));
    ASSERT_TRUE(client.Received().WaitFor("(yes/no)? ", 15000)) << client.Received().Seen();
    client.Send("yes\r");
    // "assword: " matches the prompt whether its first letter is upper or lower case.
    ASSERT_TRUE(client.Received().WaitFor("assword: ", 15000)) << client.Received().Seen();
    client.Send("wrong guess\r");
    ASSERT_TRUE(client.Received().WaitFor("assword: ", 15000)) << client.Received().Seen();
    client.Send(std::string(OpenSshServer::TestPassword) + "\r");
    ASSERT_TRUE(client.Received().WaitFor("CONNECT 38400", 15000)) << client.Received().Seen();
    // Neither the correct password nor the wrong guess may appear anywhere in what the client
    // received.
    EXPECT_EQ(client.Received().Seen().find(OpenSshServer::TestPassword), std::string::npos)
        << "the password is not echoed";
    EXPECT_EQ(client.Received().Seen().find("wrong guess"), std::string::npos);
    EXPECT_TRUE(ShellAnswers(client));
}

TEST(ModemSsh, FilesCrossTheChannelUnchangedBothWays)
{
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    SshScene scene(false);
    if (!scene.server.WhyNot().empty())
        GTEST_SKIP() << scene.server.WhyNot();
    ASSERT_TRUE(scene.keyReady);
    const ScratchDir &scratch = scene.scratch;
    OpenSshServer &server = scene.server;
    std::string remote = scratch.Path() + "/remote", local = scratch.Path() + "/local";
    fs::create_directories(remote);
    fs::create_directories(local);
    std::string data;
    // A linear congruential generator that keeps the top byte of each step; the fixed seed gives
    // the same 512 KiB each run.
    uint32_t x = 5;
    for (int i = 0; i < 512 * 1024; ++i) {
        x = x * 1664525u + 1013904223u;
        data += static_cast<char>(x >> 24);
    }
    std::ofstream(remote + "/down.bin", std::ios::binary) << data;
    std::ofstream(local + "/up.bin", std::ios::binary) << data;

    ModemProcess modem("", {"--known-hosts", scratch.Path() + "/known_hosts"});
    ModemClient client(modem.SocketPath());
    client.Send(DialSsh(server));
    ASSERT_TRUE(client.Received().WaitFor("(yes/no)? ", 15000)) << client.Received().Seen();
    client.Send("yes\r");
    ASSERT_TRUE(client.Received().WaitFor("CONNECT", 15000)) << client.Received().Seen();
    ASSERT_TRUE(ShellAnswers(client));
    int fd = client.Fd();
    // Clears O_NONBLOCK on the open file description, which the spawned rz and sz share, so they
    // get blocking reads and writes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // sz runs on the host in the remote directory and sends down.bin over the channel to the rz
    // spawned on the client's descriptor.
    client.Send("cd '" + remote + "' && sz -q down.bin\r");
    int receiver = SpawnOn(fd, {"rz", "-q", "-y"}, local);
    ASSERT_GT(receiver, 0);
    EXPECT_EQ(WaitExit(receiver), 0);
    EXPECT_TRUE(ReadFile(local + "/down.bin") == data) << "the download arrived byte for byte";

    client.Send("rz -q -y\r");
    // Gives the host's rz time to start before the local sz begins sending.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int sender = SpawnOn(fd, {"sz", "-q", "up.bin"}, local);
    ASSERT_GT(sender, 0);
    EXPECT_EQ(WaitExit(sender), 0);
    // rz on the host renames its file into place when it has all of it.
    for (int i = 0; i < 300 && ReadFile(remote + "/up.bin") != data; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ReadFile(remote + "/up.bin") == data) << "the upload arrived byte for byte";
}

}
