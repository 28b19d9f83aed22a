// The telnet client against a board-like telnet server over a real loopback TCP connection:
// the negotiation settles without loops, and every byte value passes both ways.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "loopback_telnet_server.h"
#include "telnet_bytes.h"
#include "vrmodem/telnet.h"

namespace {

using namespace telnet_bytes;

int ConnectLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Every byte value, then the pairs that telnet's encodings care about.
std::string AllBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b) s += char(b);
    return s + Bytes({'\r', 0, '\r', '\n', 255, 255, '\r'});
}

}  // namespace

TEST(TelnetSocket, NegotiatesWithABoardAndPassesEveryByteBothWays)
{
    const std::string payload = "Welcome to the loopback board\r\n" + AllBytes();
    LoopbackTelnetServer server(payload, AllBytes().size());
    ASSERT_EQ(server.Failure(), "");
    int fd = ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);

    TelnetClient telnet(25, 80);
    ASSERT_TRUE(SendWhole(fd, telnet.Greeting()));
    std::string data;
    bool sent = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 20000), 0) << "the server fell silent; data so far: " << Hex(data);
        uint8_t buf[1500];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::string reply;
        telnet.FromNetwork(buf, size_t(n), data, reply);
        if (!sent && data.size() >= payload.size()) {
            // The board's text is all here: binary is on both ways, so send ours.
            ASSERT_TRUE(telnet.BinaryOut());
            std::string all = AllBytes();
            telnet.ToNetwork(reinterpret_cast<const uint8_t *>(all.data()), all.size(), reply);
            sent = true;
        }
        ASSERT_TRUE(SendWhole(fd, reply));
    }
    close(fd);
    server.Join();

    EXPECT_EQ(server.Failure(), "");
    EXPECT_EQ(server.Received(), LoopbackTelnetServer::ExpectedFromClient(25));
    EXPECT_EQ(Hex(server.Echoed()), Hex(AllBytes()));
    EXPECT_EQ(Hex(data), Hex(payload + AllBytes())) << "the board's text, then our echo";
    EXPECT_TRUE(telnet.RemoteEchoes());
    EXPECT_TRUE(telnet.BinaryIn());
    EXPECT_TRUE(telnet.BinaryOut());
    EXPECT_TRUE(telnet.RemoteOption(TELNET_OPT_SGA));
    EXPECT_TRUE(telnet.LocalOption(TELNET_OPT_SGA));
    EXPECT_TRUE(telnet.LocalOption(TELNET_OPT_NAWS));
}
