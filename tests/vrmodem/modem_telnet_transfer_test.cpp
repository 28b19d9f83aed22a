// File transfers through a telnet call: lrzsz on a telnet board (the loopback server relaying
// to it) and on the modem's pipe. ZMODEM, YMODEM and XMODEM data full of IAC, CR NUL and CR LF
// must arrive unchanged both ways.
#include <gtest/gtest.h>

#include "loopback_telnet_server.h"
#include "modem_fixture.h"

namespace {

namespace fs = std::filesystem;

// Random bytes with runs of what telnet encodes: IAC, IAC IAC, CR NUL, CR LF, bare CR.
std::string TelnetHostileFile(size_t size)
{
    const std::string runs[] = {"\xff", "\xff\xff", std::string("\r\0", 2), "\r\n", "\r",
                                "\xff\xfb\x01", "\xff\xfa\x1f"};
    std::string data;
    uint32_t x = 17;
    while (data.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 28) == 0) data += runs[(x >> 8) % 7];
        else data += char(x >> 24);
    }
    data.resize(size);
    return data;
}

struct Transfer {
    const char *what;
    bool download;                       // the board sends, the modem's client receives
    std::vector<std::string> sender, receiver;
    bool padded;                         // XMODEM fills the last block with ^Z
};

TEST(ModemTelnetTransfer, FilesCrossATelnetCallUnchanged)
{
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    const Transfer transfers[] = {
        {"ZMODEM download", true, {"sz", "-q", "file.bin"}, {"rz", "-q", "-y"}, false},
        {"ZMODEM upload", false, {"sz", "-q", "file.bin"}, {"rz", "-q", "-y"}, false},
        {"YMODEM download", true, {"sb", "-q", "file.bin"}, {"rb", "-q", "-y"}, false},
        {"XMODEM upload", false, {"sx", "-q", "file.bin"}, {"rx", "-q", "file.bin"}, true},
    };
    const std::string data = TelnetHostileFile(300 * 1024 + 77);
    for (const Transfer &t : transfers) {
        SCOPED_TRACE(t.what);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        LoopbackTelnetServer server(pair[0]);
        ASSERT_EQ(server.Failure(), "");
        ModemProcess modem("7 127.0.0.1:" + std::to_string(server.Port()) + " telnet\n");
        std::string board = modem.Scratch() + "/board-files", home = modem.Scratch() + "/home";
        fs::create_directories(board);
        fs::create_directories(home);
        const std::string &from = t.download ? board : home, &to = t.download ? home : board;
        std::ofstream(from + "/file.bin", std::ios::binary) << data;

        ModemClient client(modem.SocketPath());
        ASSERT_TRUE(client.Command("ATDT7", "CONNECT 38400\r\n"));
        int fd = client.Fd();
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        int remote = SpawnOn(pair[1], t.download ? t.sender : t.receiver, board);
        int local = SpawnOn(fd, t.download ? t.receiver : t.sender, home);
        close(pair[1]);
        ASSERT_GT(remote, 0);
        ASSERT_GT(local, 0);
        EXPECT_EQ(WaitExit(local), 0);
        EXPECT_EQ(WaitExit(remote), 0);
        server.Join();
        EXPECT_EQ(server.Failure(), "");

        std::string got = ReadFile(to + "/file.bin");
        if (t.padded && got.size() > data.size() && got.size() - data.size() < 128 &&
            got.find_first_not_of('\x1a', data.size()) == std::string::npos)
            got.resize(data.size());
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data) << "the file arrived byte for byte";
    }
}

}  // namespace
