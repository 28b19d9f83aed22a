// A ZMODEM download at full speed through a call: lrzsz's sz on the remote host, rz on the
// modem's pipe. The modem's buffers hold the sender back without losing or changing a byte.
#include <gtest/gtest.h>

#include "modem_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(ModemTransfer, ZmodemDownloadThroughACallArrivesIntact)
{
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    std::string send = modem.Scratch() + "/send", receive = modem.Scratch() + "/receive";
    fs::create_directories(send);
    fs::create_directories(receive);
    std::string data;
    uint32_t x = 99;
    for (int i = 0; i < 6 * 1024 * 1024; ++i) {
        x = x * 1664525u + 1013904223u;
        data += static_cast<char>(x >> 24);
    }
    std::ofstream(send + "/random.bin", std::ios::binary) << data;

    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    int fd = client.Fd();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int receiver = SpawnOn(fd, {"rz", "-q", "-y"}, receive);
    int sender = SpawnOn(server.Connection(), {"sz", "-q", "random.bin"}, send);
    ASSERT_GT(receiver, 0);
    ASSERT_GT(sender, 0);
    EXPECT_EQ(WaitExit(sender), 0);
    EXPECT_EQ(WaitExit(receiver), 0);
    EXPECT_TRUE(ReadFile(receive + "/random.bin") == data) << "the file arrived byte for byte";
}

}
