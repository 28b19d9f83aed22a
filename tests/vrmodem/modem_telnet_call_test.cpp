// A call to a telnet entry, end to end through the built modem.
#include <gtest/gtest.h>

#include "modem_fixture.h"

namespace {

// A telnet entry: the modem opens with its offers and the data goes through the telnet
// encoding both ways.
TEST(ModemCall, ATelnetCallSpeaksTelnetToTheRemote)
{
    LoopbackServer server;
    ModemProcess modem("100 " + server.Address() + " telnet\n");
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Received().WaitFor("\xff")) << "the modem offers its options first";
    server.Send("a\xff\xff" "b");
    EXPECT_TRUE(client.Received().WaitFor("a\xff" "b")) << "a doubled IAC is one data byte";
    client.Send("c\xff" "d");
    EXPECT_TRUE(server.Received().WaitFor("c\xff\xff" "d")) << "a data byte 255 goes out doubled";
}


// The terminal's emulation, told with AT+VTERM before dialing, is the terminal type the host
// hears: VT-100 as VT102 first.
TEST(ModemCall, TheHostLearnsTheTerminalTypeOfTheEmulation)
{
    LoopbackServer server;
    ModemProcess modem("100 " + server.Address() + " telnet\n");
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("AT+VTERM=3", "OK"));
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    server.Send("\xff\xfd\x18");  // DO TTYPE
    ASSERT_TRUE(server.Received().WaitFor("\xff\xfb\x18"));
    server.Send("\xff\xfa\x18\x01\xff\xf0");
    EXPECT_TRUE(server.Received().WaitFor(std::string("\xff\xfa\x18\x00VT102\xff\xf0", 11)));
    server.Send("\xff\xfa\x18\x01\xff\xf0");
    EXPECT_TRUE(server.Received().WaitFor(std::string("\xff\xfa\x18\x00VT100\xff\xf0", 11)));
}

}
