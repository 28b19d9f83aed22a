// What OpenPort and the other line requests ask of the serial driver.
#include <gmock/gmock.h>

#include <cerrno>

#include "fake_port.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The dcb request for a port opened without hardware flow control; DcbRtsCts differs from it in
// the fifth and sixth bytes and is what an open with Config.RtsCts set sends.
const char DcbPlain[] = "setdcb 64 00 64 00 01 40 05 00 00 11 13";
const char DcbRtsCts[] = "setdcb 64 00 64 00 09 80 05 00 00 11 13";

TEST_F(FakePortTest, OpenPortSendsSpeedFramingDtrAndFlowControl)
{
    struct Case {
        int parity, dataBits, stopBits;
        const char *line;
    };
    // Parity 0 is none, 1 even and 2 odd; data bits pass through as given, and two stop bits are
    // driver code 2 while one is 0.
    static const Case cases[] = {
        { 0, 8, 1, "line 8 0 0" },
        { 1, 8, 1, "line 8 2 0" },  // even is driver code 2
        { 2, 8, 1, "line 8 1 0" },  // odd is driver code 1
        { 0, 7, 2, "line 7 0 2" },
        { 1, 7, 1, "line 7 2 0" },
        { 2, 8, 2, "line 8 1 2" },
    };
    for (const Case &c : cases) {
        // Each case starts closed with an empty log, since reopening the same number would skip
        // the open request.
        ResetLink();
        FakeLine.Reset();
        OpenPort(2, 19200, c.parity, c.dataBits, c.stopBits);
        EXPECT_EQ(CommPort.OpenNumber, 2);
        EXPECT_STREQ(CommPort.DeviceName, "COM2");
        // COM2 maps to /dev/ttyS1, one below the port number; the dcb is set twice, then after a
        // 50 ms pause the modem lines and the dcb are read back.
        EXPECT_THAT(FakeLine.TakeLog(),
                    ElementsAre("open /dev/ttyS1", "speed 19200", c.line, "modem 01 FF", DcbPlain,
                                DcbPlain, "sleep 50", "modemin", "getdcb"))
            << c.line;
    }
}

TEST_F(FakePortTest, ComPortNamesComeFromTheEnvironmentWhenSet)
{
    // VR_COM2 replaces the default device path for port 2.
    setenv("VR_COM2", "/dev/ttyUSB0", 1);
    OpenPort(2, 9600, 0, 8, 1);
    unsetenv("VR_COM2");
    EXPECT_EQ(FakeLine.TakeLog().front(), "open /dev/ttyUSB0");
}

TEST_F(FakePortTest, ReopeningTheSamePortReappliesSettingsWithoutClosing)
{
    OpenQuietly();
    OpenPort(2, 2400, 2, 7, 1);
    std::vector<std::string> log = FakeLine.TakeLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "speed 2400");
    EXPECT_EQ(log[1], "line 7 1 0");
    // No close and no request starting with open: the open device is kept and only reconfigured.
    for (const std::string &line : log)
        EXPECT_TRUE(line != "close" && line.rfind("open", 0) != 0) << line;
}

TEST_F(FakePortTest, AnotherPortNumberClosesTheFirst)
{
    OpenQuietly();
    // COM3 is /dev/ttyS2, and the old line is closed before it is opened.
    OpenPort(3, 9600, 0, 8, 1);
    std::vector<std::string> log = FakeLine.TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "close");
    EXPECT_EQ(log[1], "open /dev/ttyS2");
    EXPECT_EQ(CommPort.OpenNumber, 3);
}

TEST_F(FakePortTest, RtsCtsStaysOnWhenCtsIsUp)
{
    Config.RtsCts = 1;
    OpenPort(2, 9600, 0, 8, 1);
    EXPECT_THAT(FakeLine.TakeLog(),
                ElementsAre("open /dev/ttyS1", "speed 9600", "line 8 0 0", "modem 01 FF", DcbRtsCts,
                            DcbRtsCts, "sleep 50", "modemin", "getdcb"));
    EXPECT_EQ(CommPort.RtsCtsActive, 1);
}

TEST_F(FakePortTest, RtsCtsIsDroppedWhenCtsStaysDown)
{
    Config.RtsCts = 1;
    FakeLine.modemStatus = 0x80;  // carrier but no CTS
    OpenPort(2, 9600, 0, 8, 1);
    // CTS down after the 50 ms pause brings a 250 ms wait and a second look; still down, the plain
    // dcb is written and hardware flow control is left off.
    EXPECT_THAT(FakeLine.TakeLog(),
                ElementsAre("open /dev/ttyS1", "speed 9600", "line 8 0 0", "modem 01 FF", DcbRtsCts,
                            DcbRtsCts, "sleep 50", "modemin", "sleep 250", "modemin", DcbPlain,
                            "getdcb"));
    EXPECT_EQ(CommPort.RtsCtsActive, 0);
    Config.RtsCts = 1;
    // Setting the option again afterwards does not make CheckCts report CTS.
    EXPECT_EQ(CheckCts(), 0);
}

TEST_F(FakePortTest, XonXoffSetsAutomaticTransmitAndReceive)
{
    OpenQuietly();
    SetXonXoff(1);
    EXPECT_EQ(GetXonXoff(), 1);
    // Switching XON/XOFF on changes one byte of the plain dcb; switching it off writes the plain
    // dcb again.
    EXPECT_THAT(FakeLine.TakeLog(), ElementsAre("setdcb 64 00 64 00 01 43 05 00 00 11 13"));
    SetXonXoff(0);
    EXPECT_THAT(FakeLine.TakeLog(), ElementsAre(DcbPlain));
}

TEST_F(FakePortTest, FifoIsSwitchedOnOnlyWhenTheDriverOffersIt)
{
    struct Case {
        uint8_t driverBits;
        int noFifo;
        int result;
        std::vector<std::string> log;
    };
    // Either driver bit alone is enough; with NoFifo set on a driver that offers the FIFO, the dcb
    // is read twice and written with a different byte, and EnableFifo returns 0.
    const Case cases[] = {
        { 0x00, 0, 0, { "getdcb" } },
        { 0x00, 1, 0, { "getdcb" } },
        { 0x08, 0, 1, { "getdcb", "setdcb 64 00 64 00 01 40 1D 00 00 11 13" } },
        { 0x10, 0, 1, { "getdcb", "setdcb 64 00 64 00 01 40 1D 00 00 11 13" } },
        { 0x18, 1, 0, { "getdcb", "getdcb", "setdcb 64 00 64 00 01 40 0D 00 00 11 13" } },
    };
    for (const Case &c : cases) {
        // Reopening the same port reapplies the settings and clears the log, so each case reads
        // only its own requests.
        OpenQuietly();
        FakeLine.fifoBits = c.driverBits;
        CommPort.NoFifo = c.noFifo;
        EXPECT_EQ(EnableFifo(), c.result) << int(c.driverBits) << " nofifo " << c.noFifo;
        EXPECT_THAT(FakeLine.TakeLog(), ElementsAreArray(c.log)) << int(c.driverBits);
    }
}

TEST_F(FakePortTest, FailedOpenLeavesThePortClosedAndAsksNothingMore)
{
    FakeLine.failOpen = true;
    OpenPort(2, 9600, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_EQ(GetModemStatus(), 0);
    EXPECT_EQ(PortHandle(), -1);
    std::vector<std::string> log = FakeLine.TakeLog();
    EXPECT_EQ(log.front(), "open /dev/ttyS1");
    for (const std::string &line : log)
        EXPECT_TRUE(line == "open /dev/ttyS1" || line.rfind("sleep", 0) == 0) << line;
    SendByte('x');
    // A byte sent on a port that did not open never reaches the wire.
    EXPECT_TRUE(FakeLine.TakeWire().empty());
}

TEST_F(FakePortTest, FailedOpenNamesTheDeviceAndTheReason)
{
    struct Case { int error; const char *problem; };
    // Access and missing-device errors give the path and the system's error text; EBUSY names the
    // COM port and its device.
    const Case cases[] = {
        {EACCES, "/dev/ttyS1: Permission denied"},
        {ENOENT, "/dev/ttyS1: No such file or directory"},
        {EBUSY, "COM2 (/dev/ttyS1) is in use by another program"},
    };
    for (const Case &c : cases) {
        FakeLine.failOpen = true;
        FakeLine.openError = c.error;
        OpenPort(2, 9600, 0, 8, 1);
        EXPECT_EQ(CommPort.OpenNumber, 0) << c.problem;
        EXPECT_EQ(PortOpenProblem(), c.problem);
    }
    FakeLine.failOpen = false;
    OpenPort(2, 9600, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 2);
    EXPECT_EQ(PortOpenProblem(), "") << "a good opening clears the reason";
}

TEST_F(FakePortTest, PortNumbersOutsideOneToNineDoNotOpen)
{
    // Zero, ten and a negative number are all refused, leaving the port closed.
    for (int port : { 0, 10, -1 }) {
        OpenPort(port, 9600, 0, 8, 1);
        EXPECT_EQ(CommPort.OpenNumber, 0) << port;
    }
}

TEST_F(FakePortTest, DtrBreakAndHangUpRequests)
{
    OpenQuietly();
    SendBreak();
    EXPECT_THAT(FakeLine.TakeLog(), ElementsAre("break on", "sleep 250", "break off"));

    FakeLine.modemStatus = 0xB0;  // the modem keeps carrier
    EXPECT_EQ(HangUp(), 0);
    // HangUp drops DTR, waits 250 ms, raises it again and reads the modem lines; with carrier, bit
    // 0x80, still up it returns 0.
    EXPECT_THAT(FakeLine.TakeLog(), ElementsAre("modem 00 FE", "sleep 250", "modem 01 FF", "modemin"));

    FakeLine.modemStatus = 0x30;  // carrier gone
    EXPECT_EQ(HangUp(), 1);
}

TEST_F(FakePortTest, XoffHoldDropsBytesUntilResumed)
{
    OpenQuietly();
    SetXonXoff(1);
    // With XON/XOFF on, this status makes XoffReceived report a hold, and SendByte and SendPaced
    // then put nothing on the wire.
    FakeLine.comStatus = 0x08;
    EXPECT_EQ(XoffReceived(), 1);
    SendByte('a');
    SendPaced("bc");
    EXPECT_TRUE(FakeLine.TakeWire().empty());

    SendByteRaw(0x18);  // transfer engines send whatever the flow state
    uint8_t block[] = { 1, 2 };
    SendBlock(block, 2);
    EXPECT_THAT(FakeLine.TakeWire(), ElementsAre(0x18, 1, 2));

    // ResumeTransmit clears the hold and asks the driver to start transmitting again.
    ResumeTransmit();
    EXPECT_EQ(CommPort.XoffHeld, 0);
    SendByte('e');
    EXPECT_THAT(FakeLine.TakeWire(), ElementsAre('e'));
    std::vector<std::string> log = FakeLine.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "starttx"), log.end());
}

TEST_F(FakePortTest, WithoutXonXoffAnXoffStatusHoldsNothing)
{
    OpenQuietly();
    FakeLine.comStatus = 0x08;
    // Without XON/XOFF, a hold flag set by hand does not stop SendByte.
    CommPort.XoffHeld = 1;
    SendByte('a');
    EXPECT_THAT(FakeLine.TakeWire(), ElementsAre('a'));
}

TEST_F(FakePortTest, FlushClearsDriverAndQueue)
{
    OpenQuietly();
    FakeLine.Feed("stale");
    // PollReceived moves the driver's bytes into the queue and returns their count.
    EXPECT_EQ(PollReceived(), 5);
    FakeLine.Feed("more");
    FlushPort();
    EXPECT_EQ(ReceivedCount(), 0);
    std::vector<std::string> log = FakeLine.TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "flush out");
    // The driver's output is flushed before its input, so the bytes fed after the poll never reach
    // the queue.
    EXPECT_EQ(log[1], "flush in");
}

TEST_F(FakePortTest, ClosedSerialPortReportsNoModemLines)
{
    // A closed port reports 0 without asking the driver.
    EXPECT_EQ(GetModemStatus(), 0);
    OpenQuietly();
    FakeLine.modemStatus = 0xF0;
    EXPECT_EQ(GetModemStatus(), 0xF0);
    ClosePort();
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_EQ(GetModemStatus(), 0);
}

}
