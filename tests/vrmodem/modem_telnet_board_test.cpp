// A telnet call through the built vrmodem: a client on the modem's pipe dials a board-like
// telnet server on loopback, directly by address or through a directory entry; the modem
// negotiates for it and every byte value passes both ways.
#include <gtest/gtest.h>

#include "loopback_telnet_server.h"
#include "modem_fixture.h"
#include "telnet_bytes.h"

namespace {

using namespace telnet_bytes;

// Every byte value, then the pairs that telnet's encodings care about.
std::string AllBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b) s += char(b);
    return s + Bytes({'\r', 0, '\r', '\n', 255, 255, '\r'});
}

TEST(ModemTelnet, CallNegotiatesAndPassesEveryByteBothWays)
{
    for (bool throughDirectory : {false, true}) {
        SCOPED_TRACE(throughDirectory ? "directory entry" : "address dialed");
        const std::string payload = "Welcome to the loopback board\r\n" + AllBytes();
        LoopbackTelnetServer server(payload, AllBytes().size());
        ASSERT_EQ(server.Failure(), "");
        const std::string address = "127.0.0.1:" + std::to_string(server.Port());
        ModemProcess modem(throughDirectory ? "555 1234  " + address + "  telnet\n" : "",
                           {"--rows", "30"});
        ModemClient client(modem.SocketPath());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Command(throughDirectory ? "ATDT555-1234" : "ATDT" + address,
                                   "CONNECT 38400\r\n"));
        ASSERT_TRUE(client.Received().WaitFor(payload, 10000))
            << Hex(client.Received().Unconsumed());
        client.Send(AllBytes());
        ASSERT_TRUE(client.Received().WaitFor(AllBytes(), 10000))
            << Hex(client.Received().Unconsumed());
        EXPECT_TRUE(client.Received().WaitFor("NO CARRIER")) << "the server hung up";
        server.Join();
        EXPECT_EQ(server.Failure(), "");
        EXPECT_EQ(server.Received(), LoopbackTelnetServer::ExpectedFromClient(30));
        EXPECT_EQ(Hex(server.Echoed()), Hex(AllBytes()));
    }
}

}  // namespace
