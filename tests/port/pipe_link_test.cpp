// Port 9: the link as a client of a Unix-domain socket that a test server creates.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fake_port.h"
#include "line_peer.h"
#include "platform/modem_lines.h"
#include "platform/paths.h"
#include "platform/socket.h"

namespace {

class PipeLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLink();
        PortSleep = SleepMs;
        char tmpl[] = "/tmp/vr-pipe-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtimeDir_ = tmpl;
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old)
            oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
        ASSERT_EQ(EnsurePipeDirectory(), 0);
        std::snprintf(Config.PipeName, sizeof Config.PipeName, "\\PIPE\\LINKTEST");
        listener_ = UnixListen(PipePath(Config.PipeName).c_str());
        ASSERT_GE(listener_, 0);
        StartPortReader();
    }
    void TearDown() override
    {
        StopPortReader();
        ResetLink();
        for (int fd : { client_, listener_ })
            if (fd >= 0)
                close(fd);
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(runtimeDir_);
        Config.PipeName[0] = '\0';
    }
    void Connect()
    {
        OpenPort(9, 38400, 0, 8, 1);
        ASSERT_EQ(CommPort.OpenNumber, 9);
        if (client_ >= 0)
            close(client_);
        client_ = accept(listener_, nullptr, nullptr);
        ASSERT_GE(client_, 0);
    }
    std::string runtimeDir_, oldRuntime_;
    bool hadRuntime_ = false;
    int listener_ = -1;
    int client_ = -1;
};

TEST_F(PipeLinkTest, CarrierIsUpWhileConnectedAndDataFlowsBothWays)
{
    Connect();
    EXPECT_EQ(CommPort.IsPipe, 1);
    EXPECT_STREQ(CommPort.DeviceName, "\\PIPE\\LINKTEST");
    EXPECT_EQ(GetModemStatus(), 0xB1);
    ASSERT_TRUE(WritePeer(client_, "CONNECT 14400\r\n"));
    EXPECT_EQ(ReceiveFromLink(15), "CONNECT 14400\r\n");
    SendPaced("hi^M");
    std::string all = AllByteValues();
    SendBlock(reinterpret_cast<const uint8_t *>(all.data()), all.size());
    EXPECT_EQ(ReadPeer(client_, 3 + 256), "hi\r" + all);
    EXPECT_EQ(CheckCts(), 1);     // no handshake lines on a pipe
    EXPECT_EQ(XoffReceived(), 0);
    EXPECT_EQ(EnableFifo(), 0);
}

TEST_F(PipeLinkTest, HangUpDisconnectsAndOpenPortReconnects)
{
    Connect();
    EXPECT_EQ(HangUp(), 1);
    EXPECT_EQ(GetModemStatus(), 0x31);
    EXPECT_EQ(CommPort.OpenNumber, 9);
    char c;
    EXPECT_EQ(read(client_, &c, 1), 0);  // the server sees the client leave

    Connect();
    EXPECT_EQ(GetModemStatus(), 0xB1);
    ASSERT_TRUE(WritePeer(client_, "again"));
    EXPECT_EQ(ReceiveFromLink(5), "again");
}

TEST_F(PipeLinkTest, CarrierDropsWhenTheServerGoesButItsLastWordsArrive)
{
    Connect();
    ASSERT_TRUE(WritePeer(client_, "NO CARRIER\r\n"));
    close(client_);
    client_ = -1;
    EXPECT_EQ(ReceiveFromLink(12), "NO CARRIER\r\n");
    EXPECT_TRUE(Eventually([] { return GetModemStatus() == 0x31; }));
    EXPECT_EQ(CommPort.PipeUp, 0);

    // Writing to the vanished server loses the bytes, not the process.
    const uint8_t block[4096] = {};
    for (int i = 0; i < 64; ++i)
        SendBlock(block, sizeof block);

    Connect();
    EXPECT_EQ(GetModemStatus(), 0xB1);
}

TEST_F(PipeLinkTest, AChangedPipeNameConnectsToTheNewServer)
{
    Connect();
    std::snprintf(Config.PipeName, sizeof Config.PipeName, "\\PIPE\\OTHER");
    int other = UnixListen(PipePath(Config.PipeName).c_str());
    ASSERT_GE(other, 0);
    OpenPort(9, 38400, 0, 8, 1);
    int peer = accept(other, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_STREQ(CommPort.DeviceName, "\\PIPE\\OTHER");
    SendByte('!');
    EXPECT_EQ(ReadPeer(peer, 1), "!");
    close(peer);
    close(other);
}

// A network modem behind the pipe publishes its lines beside its socket: carrier on port 9 is
// then its call, not the connection to it.
TEST_F(PipeLinkTest, CarrierFollowsTheLinesTheModemPublishes)
{
    Connect();
    const std::string socket = PipePath(Config.PipeName);
    struct Case { const char *what; int published; const char *raw; int status; };
    const Case cases[] = {
        {"nothing published: carrier while connected", -1, nullptr, 0xB1},
        {"modem idle", 0x30, nullptr, 0x30},
        {"call up", 0xB0, nullptr, 0xB0},
        {"call up, ring", 0xF0, nullptr, 0xF0},
        {"remote hung up", 0x30, nullptr, 0x30},
        {"called again", 0xB0, nullptr, 0xB0},
        {"damaged file", -1, "0xZZ\n", 0xB1},
        {"half a line", -1, "0x", 0xB1},
        {"modem withdrew its lines", -1, nullptr, 0xB1},
    };
    for (const Case &c : cases) {
        WithdrawModemLines(socket);
        if (c.published >= 0) {
            ASSERT_EQ(PublishModemLines(socket, c.published), 0) << c.what;
        }
        if (c.raw) {
            FILE *f = std::fopen(ModemLinesPath(socket).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.raw, f);
            std::fclose(f);
        }
        EXPECT_EQ(GetModemStatus(), c.status) << c.what;
    }

    // A modem that ends without withdrawing its lines leaves no carrier behind.
    ASSERT_EQ(PublishModemLines(socket, 0xB0), 0);
    close(client_);
    client_ = -1;
    EXPECT_TRUE(Eventually([] { return GetModemStatus() == 0x31; })) << GetModemStatus();
    Connect();
    EXPECT_EQ(GetModemStatus(), 0xB0) << "a new connection reads the lines again";
    // Hung up from this side, a modem's pipe is connected again at once: the old connection
    // ends (the modem drops that call), a new one waits in command mode.
    const int oldClient = client_;
    EXPECT_EQ(HangUp(), 1);
    char byte;
    EXPECT_EQ(read(oldClient, &byte, 1), 0) << "the first connection ended";
    client_ = accept(listener_, nullptr, nullptr);
    ASSERT_GE(client_, 0) << "connected again";
    close(oldClient);
    EXPECT_EQ(CommPort.OpenNumber, 9);
    EXPECT_EQ(GetModemStatus(), 0xB0) << "its lines read on the new connection";
    WithdrawModemLines(socket);
    EXPECT_EQ(HangUp(), 1);
    EXPECT_EQ(GetModemStatus(), 0x31) << "a server that is no modem: the hang-up is the disconnect";
}

TEST_F(PipeLinkTest, NoServerLeavesThePortClosed)
{
    std::snprintf(Config.PipeName, sizeof Config.PipeName, "\\PIPE\\NOBODY");
    OpenPort(9, 38400, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_EQ(GetModemStatus(), 0x31);
    SendByte('x');  // nothing to send to; nothing happens
}

TEST_F(PipeLinkTest, ALongPipeNameIsUsedWhole)
{
    // An absolute path is used as it is: longer than DeviceName holds, short enough for a socket.
    std::string name = runtimeDir_ + "/" + std::string(70, 'L');
    std::snprintf(Config.PipeName, sizeof Config.PipeName, "%s", name.c_str());
    int other = UnixListen(PipePath(Config.PipeName).c_str());
    ASSERT_GE(other, 0);
    OpenPort(9, 38400, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 9);
    EXPECT_EQ(std::strlen(CommPort.DeviceName), 87u);
    int peer = accept(other, nullptr, nullptr);
    // Opening again with the same long name keeps the connection.
    OpenPort(9, 38400, 0, 8, 1);
    SendByte('k');
    EXPECT_EQ(ReadPeer(peer, 1), "k");
    close(peer);
    close(other);
}

}
