// The engine over the program's own link: COM1 pointed at a pty, the port reader running,
// lrzsz on the other end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "config/config_record.h"
#include "harness.h"
#include "platform/serial/serial.h"
#include "platform/serial/fake_backend.h"
#include "transfer/comm_port_line.h"
#include "port/comm_port.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {
// COM1 is the pty named by VR_COM1, opened at 115200 8N1 with the port reader running; lrzsz talks
// on the pty's master side.
class OverCommPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(src_.c_str(), 0700);
        mkdir(dl_.c_str(), 0700);
        // This is set before OpenPort so that port 1 opens the pty's slave side.
        setenv("VR_COM1", ptsname(pty_.master), 1);
        Config.Port = 1;
        Config.Speed = 115200;
        Config.Parity = 0;
        Config.DataBits = 8;
        Config.StopBits = 1;
        Config.IgnoreCarrier = 0;
        // The copy is bounded by the size of DownloadDir, so a long scratch path is cut short
        // there.
        std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", dl_.c_str());
        OpenPort(1, 115200, 0, 8, 1);
        StartPortReader();
    }
    // The reader stops before the port closes, and DownloadDir is cleared so later tests start
    // without it.
    void TearDown() override
    {
        StopPortReader();
        ClosePort();
        unsetenv("VR_COM1");
        Config.DownloadDir[0] = '\0';
    }
    // The dir_ member is declared before src_ and dl_, so it exists when their initialisers build
    // paths from it.
    TempDir dir_;
    std::string src_ = dir_ / "src", dl_ = dir_ / "dl";
    PtyPair pty_;
};

TEST_F(OverCommPort, SendToRz)
{
    // A size of 1 MiB plus 3 bytes leaves a short last block; seed 21 makes the bytes repeatable.
    std::string data = RandomBytes(1024 * 1024 + 3, 21);
    WriteFile(src_ + "/over port.bin", data);
    pid_t rz = SpawnPeer({"rz", "-q"}, pty_.master, dl_);
    // Each list entry is quoted and ends with a space, so the space in the file name survives.
    std::string list = "\"" + src_ + "/over port.bin\" ";
    EXPECT_EQ(XferRunSend(XFER_ZMODEM, list.c_str(), "Zmodem"), 0);
    EXPECT_EQ(WaitPeer(rz, 60), 0);
    EXPECT_TRUE(ReadFile(dl_ + "/over port.bin") == data);
}

TEST_F(OverCommPort, ReceiveFromSz)
{
    std::string data = RandomBytes(1024 * 1024 + 5, 22);
    WriteFile(src_ + "/from sz.bin", data);
    pid_t sz = SpawnPeer({"sz", "-q", "from sz.bin"}, pty_.master, src_);
    EXPECT_EQ(XferRunReceive(XFER_ZMODEM, dl_.c_str(), "Zmodem"), 0);
    EXPECT_EQ(WaitPeer(sz, 60), 0);
    EXPECT_TRUE(ReadFile(dl_ + "/from sz.bin") == data);
}

// ZMODEM runs 8 data bits, no parity: a line set so already is not set again (each open of
// the line waits for CTS to settle); any other framing is set for the transfer and put back.
TEST(CommPortLineFraming, OnlyAChangedFramingIsSetAndRestored)
{
    struct Case {
        int parity, dataBits, stopBits;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, 8, 1, {}},
        {2, 7, 1, {"line 8 0 0", "line 7 1 0"}},
        {0, 8, 2, {"line 8 0 0", "line 8 0 2"}},
    };
    // The first case, already 8N1, expects no "line" entries; each of the others expects the
    // transfer framing set and then the configured framing restored.
    for (const Case &c : cases) {
        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        Config.Port = 2;
        Config.Speed = 9600;
        Config.Parity = int16_t(c.parity);
        Config.DataBits = int16_t(c.dataBits);
        Config.StopBits = int16_t(c.stopBits);
        OpenPort(2, 9600, c.parity, c.dataBits, c.stopBits);
        // This discards what the open logged, so only the framing calls are compared.
        FakeLine.TakeLog();
        CommPortXferLine().SetTransferFraming();
        CommPortXferLine().RestoreFraming();
        std::vector<std::string> lines;
        for (const std::string &l : FakeLine.TakeLog())
            if (l.rfind("line ", 0) == 0)
                lines.push_back(l);
        EXPECT_EQ(lines, c.lines) << c.parity << c.dataBits << c.stopBits;
        ClosePort();
    }
    // The real backend and an 8N1 Config are put back for the tests that follow.
    SerialBackend = &TermiosSerial;
    Config.Parity = 0;
    Config.DataBits = 8;
    Config.StopBits = 1;
}
}
