// The termios backend against a real pty: what it sets in the kernel and what it reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/serial/serial.h"

namespace {

// Opens a pty pair and hands the slave, by name, to the termios backend, so the tests can write on
// the master and watch what the device reports.
class TermiosPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ASSERT_EQ(TermiosSerial.open(dev_, name), 0);
    }
    void TearDown() override
    {
        TermiosSerial.close(dev_);
        close(master_);
        close(slave_);
    }
    termios Settings()
    {
        termios tio{};
        // Reads the kernel's current settings for the device descriptor, as the backend left them.
        tcgetattr(dev_.fd, &tio);
        return tio;
    }
    // Reads what the device has, after the far side wrote it.
    std::string ReadDevice()
    {
        struct pollfd p = { dev_.fd, POLLIN, 0 };
        // Waits up to 30 seconds for input, so a read right after writing to the master does not
        // come back empty.
        poll(&p, 1, 30000);
        uint8_t buf[64];
        // A count of zero or less gives an empty string.
        long n = TermiosSerial.read(dev_, buf, sizeof buf);
        return n > 0 ? std::string(reinterpret_cast<char *>(buf), static_cast<size_t>(n)) : "";
    }
    SerialDevice dev_;
    int master_ = -1, slave_ = -1;
};

TEST_F(TermiosPtyTest, OpensRawWithoutCarrierHangUps)
{
    // The device is raw: modem lines ignored (CLOCAL), no hang-up on close, no line editing, echo
    // or signal keys, no output processing, and VMIN 0 so reads need no minimum count.
    termios tio = Settings();
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_FALSE(tio.c_cflag & HUPCL);
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
}

TEST_F(TermiosPtyTest, AptyWithoutModemLinesReportsCtsDsrAndCarrier)
{
    // A pty has no modem lines, yet CTS, DSR and carrier are reported as present.
    EXPECT_EQ(TermiosSerial.modemStatus(dev_), MODEM_CTS | MODEM_DSR | MODEM_DCD);
}

TEST_F(TermiosPtyTest, SpeedsFromTheTableAndBetween)
{
    ASSERT_EQ(TermiosSerial.setSpeed(dev_, 115200), 0);
    EXPECT_EQ(cfgetospeed(&(const termios &)Settings()), static_cast<speed_t>(B115200));
    ASSERT_EQ(TermiosSerial.setSpeed(dev_, 2400), 0);
    EXPECT_EQ(cfgetispeed(&(const termios &)Settings()), static_cast<speed_t>(B2400));
    // A speed of 0 is refused with -1.
    EXPECT_EQ(TermiosSerial.setSpeed(dev_, 0), -1);
    // No constant for this one: set through termios2.
    ASSERT_EQ(TermiosSerial.setSpeed(dev_, 250000), 0);
    // 250000 only has to move the speed away from the 2400 set before.
    EXPECT_NE(cfgetospeed(&(const termios &)Settings()), static_cast<speed_t>(B2400));
}

TEST_F(TermiosPtyTest, BadLineControlIsRefused)
{
    // Third argument 2 sets CSTOPB and 0 clears it. 9 data bits, a second argument of 7 and a
    // third of 3 are refused with -1 and leave the settings alone.
    EXPECT_EQ(TermiosSerial.setLineControl(dev_, 8, 0, 2), 0);
    EXPECT_TRUE(Settings().c_cflag & CSTOPB);
    EXPECT_EQ(TermiosSerial.setLineControl(dev_, 8, 0, 0), 0);
    EXPECT_FALSE(Settings().c_cflag & CSTOPB);
    EXPECT_EQ(TermiosSerial.setLineControl(dev_, 9, 0, 0), -1);
    EXPECT_EQ(TermiosSerial.setLineControl(dev_, 8, 7, 0), -1);
    EXPECT_EQ(TermiosSerial.setLineControl(dev_, 8, 0, 3), -1);
}

TEST_F(TermiosPtyTest, DcbFlowFlagsReachTheKernelAndNoFifoIsReported)
{
    struct Case { uint8_t handshake, flow; bool crtscts, ixoff; };
    // With handshake 0x09 and flow bit 0x80, RTS/CTS is on; flow bits 0x03 turn on IXOFF.
    const Case cases[] = {
        { 0x01, 0x40, false, false },
        { 0x09, 0x80, true, false },
        { 0x01, 0x43, false, true },
        { 0x09, 0x83, true, true },
    };
    for (const Case &c : cases) {
        // A DCB_SIZE array whose unlisted bytes are zero, with the timeout flags at 0x1D.
        uint8_t dcb[DCB_SIZE] = { 100, 0, 100, 0, c.handshake, c.flow, 0x1D, 0, 0, 0x11, 0x13 };
        ASSERT_EQ(TermiosSerial.setDcb(dev_, dcb), 0);
        termios tio = Settings();
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.crtscts) << int(c.flow);
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.ixoff) << int(c.flow);
        EXPECT_FALSE(tio.c_iflag & IXON) << "transmit hold is ours, so it can be reported";
        uint8_t back[DCB_SIZE];
        ASSERT_EQ(TermiosSerial.getDcb(dev_, back), 0);
        // getDcb returns the timeout flags as 0x05 whatever was set, and the flow byte as given.
        EXPECT_EQ(back[DCB_TIMEOUT_FLAGS], 0x05);
        EXPECT_EQ(back[DCB_FLOW], c.flow);
    }
}

TEST_F(TermiosPtyTest, XoffIsStrippedAndReportedOnlyWithAutomaticTransmitFlow)
{
    ASSERT_EQ(write(master_, "a\x13", 2), 2);
    // Flow byte 0x40 leaves XOFF (0x13) as ordinary data and reports no hold.
    EXPECT_EQ(ReadDevice(), "a\x13");  // no flow control: just data
    EXPECT_EQ(TermiosSerial.comStatus(dev_), 0);

    uint8_t dcb[DCB_SIZE] = { 100, 0, 100, 0, 0x01, 0x43, 0x05, 0, 0, 0x11, 0x13 };
    ASSERT_EQ(TermiosSerial.setDcb(dev_, dcb), 0);
    ASSERT_EQ(write(master_, "b\x13" "c", 3), 3);
    // With flow 0x43 the XOFF is taken out of the data and the hold is reported until
    // startTransmit clears it.
    EXPECT_EQ(ReadDevice(), "bc");
    EXPECT_EQ(TermiosSerial.comStatus(dev_), COMSTATUS_TX_HELD_BY_XOFF);
    ASSERT_EQ(TermiosSerial.startTransmit(dev_), 0);
    EXPECT_EQ(TermiosSerial.comStatus(dev_), 0);

    ASSERT_EQ(write(master_, "\x13\x11" "d", 3), 3);
    // XOFF followed by XON are both stripped, and the XON ends the hold.
    EXPECT_EQ(ReadDevice(), "d");
    EXPECT_EQ(TermiosSerial.comStatus(dev_), 0);

    // Switching the flow control off releases a hold.
    ASSERT_EQ(write(master_, "\x13", 1), 1);
    ReadDevice();
    EXPECT_EQ(TermiosSerial.comStatus(dev_), COMSTATUS_TX_HELD_BY_XOFF);
    // 0x40 turns automatic transmit flow off, and the hold set by the last XOFF is released with
    // it.
    dcb[DCB_FLOW] = 0x40;
    ASSERT_EQ(TermiosSerial.setDcb(dev_, dcb), 0);
    EXPECT_EQ(TermiosSerial.comStatus(dev_), 0);
}

TEST_F(TermiosPtyTest, WaitingCountAndFlush)
{
    ASSERT_EQ(write(master_, "12345", 5), 5);
    struct pollfd p = { dev_.fd, POLLIN, 0 };
    // waitInput returns 1 once input is there; waiting then counts the 5 bytes queued, and
    // flushing input brings the count to 0.
    ASSERT_EQ(TermiosSerial.waitInput(dev_, 30000), 1);
    poll(&p, 1, 30000);
    long count = 0;
    ASSERT_EQ(TermiosSerial.waiting(dev_, &count), SERIAL_OK);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(TermiosSerial.flush(dev_, SERIAL_FLUSH_INPUT), 0);
    ASSERT_EQ(TermiosSerial.waiting(dev_, &count), SERIAL_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(TermiosPtyTest, AWakeEndsAWaitWithoutInput)
{
    // A wake ends the wait with 1 even though no byte has arrived, and waiting reports 0.
    TermiosSerial.wake(dev_);
    EXPECT_EQ(TermiosSerial.waitInput(dev_, 30000), 1);
    long count = -1;
    ASSERT_EQ(TermiosSerial.waiting(dev_, &count), SERIAL_OK);
    EXPECT_EQ(count, 0);
}

TEST(TermiosOpen, OnlyTerminalsOpen)
{
    SerialDevice dev;
    // A missing path and a non-terminal both fail with -1, and fd stays -1.
    EXPECT_EQ(TermiosSerial.open(dev, "/no/such/device"), -1);
    EXPECT_EQ(TermiosSerial.open(dev, "/dev/null"), -1);  // not a tty
    EXPECT_EQ(dev.fd, -1);
}

}
