// The link over a real pty pair: the termios backend, the reader thread and the queue together.
#include <gtest/gtest.h>
#include <pty.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

#include "../support/scratch_dir.h"
#include "fake_port.h"
#include "line_peer.h"

namespace {

class PtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLink();
        SerialBackend = &TermiosSerial;
        PortSleep = SleepMs;
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        // The far side must not translate what it is given either.
        struct termios tio;
        tcgetattr(slave_, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
        setenv("VR_COM3", name, 1);
        Config.RtsCts = 0;
        Config.Pacing = 0;
        OpenPort(3, 38400, 0, 8, 1);
        ASSERT_EQ(CommPort.OpenNumber, 3);
        StartPortReader();
    }
    void TearDown() override
    {
        StopPortReader();
        ResetLink();
        unsetenv("VR_COM3");
        if (master_ >= 0)
            close(master_);
        close(slave_);
    }
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(PtyLinkTest, FarSideBytesArriveThroughTheReceiveQueue)
{
    std::string sent = AllByteValues() + AllByteValues();
    ASSERT_TRUE(WritePeer(master_, sent));
    EXPECT_EQ(ReceiveFromLink(sent.size()), sent);
    EXPECT_EQ(TotalReceived(), static_cast<long>(sent.size()));
}

TEST_F(PtyLinkTest, AFastSenderIsHeldBackByTheBoundedQueueAndLosesNothing)
{
    // Far more than the queue may hold, pushed as fast as the pty takes it.
    const size_t total = 32 * static_cast<size_t>(ReceiveQueueCapacity());
    std::string sent(total, '\0');
    for (size_t i = 0; i < total; ++i)
        sent[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    ResetReceiveQueueHighWater();
    std::atomic<bool> allWritten{false};
    std::thread sender([&] {
        WritePeer(master_, sent);
        allWritten = true;
    });
    // Nobody consumes: the reader fills the queue to its bound and stops reading, so the
    // sender stays blocked in the pty.
    ASSERT_TRUE(Eventually([] { return ReceivedCount() > ReceiveQueueCapacity() - 4096; }));
    EXPECT_FALSE(allWritten.load());
    std::string got = ReceiveFromLink(total);
    sender.join();
    EXPECT_TRUE(got == sent) << "received " << got.size() << " of " << total;
    EXPECT_LE(ReceiveQueueHighWater(), ReceiveQueueCapacity());
    EXPECT_GT(ReceiveQueueHighWater(), ReceiveQueueCapacity() - 4096);
    // Held until half the queue is free, the reader moves the flood in large reads (the pty
    // hands over at most about 4 KB a read), not a few hundred bytes after every slice taken.
    ASSERT_GT(ReceiveQueueAppends(), 0);
    EXPECT_GT(static_cast<long>(total) / ReceiveQueueAppends(), 2048);
}

TEST_F(PtyLinkTest, SentBytesArriveAtTheFarEnd)
{
    SendPaced("ATZ^M");
    std::string all = AllByteValues();
    SendBlock(reinterpret_cast<const uint8_t *>(all.data()), all.size());
    SendCr();
    EXPECT_EQ(ReadPeer(master_, 4 + 256 + 1), "ATZ\r" + all + "\r");
}

TEST_F(PtyLinkTest, AptyReportsCarrierSoTheSessionCanRun)
{
    EXPECT_EQ(GetModemStatus(), 0xB0);
    Config.RtsCts = 1;
    EXPECT_EQ(CheckCts(), 1);
    EXPECT_EQ(CommPort.RtsCtsActive, 1);
    EXPECT_EQ(HangUp(), 0);  // carrier never drops on a pty
    EXPECT_EQ(EnableFifo(), 0);
    SendBreak();
    WritePeer(master_, "ok");
    EXPECT_EQ(ReceiveFromLink(2), "ok");
}

TEST_F(PtyLinkTest, ReopeningAppliesNewFraming)
{
    OpenPort(3, 9600, 1, 7, 2);
    struct termios tio;
    ASSERT_EQ(tcgetattr(PortHandle(), &tio), 0);
    // A pty forces 8 bits without parity; stop bits and speed it keeps.
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
}

TEST_F(PtyLinkTest, XoffFromTheFarSideHoldsOurOutputUntilXon)
{
    SetXonXoff(1);
    ASSERT_TRUE(WritePeer(master_, "a\x13" "b"));
    EXPECT_EQ(ReceiveFromLink(2), "ab");  // flow characters are not data
    EXPECT_EQ(XoffReceived(), 1);
    SendByte('x');                        // dropped while held
    ResumeTransmit();
    EXPECT_EQ(CommPort.XoffHeld, 0);
    SendByte('y');
    EXPECT_EQ(ReadPeer(master_, 1), "y");

    ASSERT_TRUE(WritePeer(master_, "\x13"));
    ASSERT_TRUE(Eventually([] { return XoffReceived() == 1; }));
    // A transfer's block waits for XON instead of being lost.
    std::thread sender([] {
        const uint8_t block[] = { 'z', 'z' };
        SendBlock(block, sizeof block);
    });
    ASSERT_TRUE(WritePeer(master_, "\x11"));
    EXPECT_EQ(ReadPeer(master_, 2), "zz");
    sender.join();
    EXPECT_EQ(XoffReceived(), 0);
}

TEST_F(PtyLinkTest, ASuspendedReaderLeavesTheBytesToTheExternalProgram)
{
    SuspendPortReader();
    ASSERT_TRUE(WritePeer(master_, "ext"));
    char buf[8] = {};
    int fd = PortHandle();
    ASSERT_GE(fd, 0);
    // The descriptor is blocking now, as a child program expects; with VMIN 0 it still returns.
    ASSERT_TRUE(Eventually([&] {
        struct pollfd p = { fd, POLLIN, 0 };
        return poll(&p, 1, 0) > 0;
    }));
    EXPECT_EQ(read(fd, buf, 3), 3);
    EXPECT_STREQ(buf, "ext");
    EXPECT_EQ(ReceivedCount(), 0);
    ResumePortReader();
    ASSERT_TRUE(WritePeer(master_, "back"));
    EXPECT_EQ(ReceiveFromLink(4), "back");
}

TEST_F(PtyLinkTest, ClosingWhileTheReaderWaitsIsPrompt)
{
    ClosePort();
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_EQ(PortHandle(), -1);
    OpenPort(3, 38400, 0, 8, 1);
    ASSERT_TRUE(WritePeer(master_, "again"));
    EXPECT_EQ(ReceiveFromLink(5), "again");
}

TEST_F(PtyLinkTest, FarSideHangingUpDoesNotStopTheLink)
{
    // With the pty master gone the line reads as hung up: carrier is lost, and the reader must
    // not spin or crash.
    close(master_);
    master_ = -1;
    SendByte('x');
    EXPECT_TRUE(Eventually([] { return GetModemStatus() == 0; }));
    EXPECT_EQ(WaitReceived(50), 0);
    ClosePort();
}

}

TEST_F(PtyLinkTest, ASecondProgramOnTheLineIsRefused)
{
    // We hold the line: another opener is turned away instead of sharing the data.
    SerialDevice other;
    errno = 0;
    EXPECT_EQ(TermiosSerial.open(other, getenv("VR_COM3")), -1);
    EXPECT_EQ(errno, EBUSY);

    // Another program holds it: we say so and leave the port closed.
    ClosePort();
    int theirs = open(getenv("VR_COM3"), O_RDWR | O_NOCTTY);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);
    OpenPort(3, 38400, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_EQ(PortOpenProblem(), std::string("COM3 (") + getenv("VR_COM3") + ") is in use by another program");
    close(theirs);
    OpenPort(3, 38400, 0, 8, 1);
    EXPECT_EQ(CommPort.OpenNumber, 3);
    ASSERT_TRUE(WritePeer(master_, "mine"));
    EXPECT_EQ(ReceiveFromLink(4), "mine");
}

TEST_F(PtyLinkTest, AVanishedDeviceIsALostCarrierUntilHangUpOpensItAgain)
{
    // The device is reached through a name that can be pointed at a new pty later, as a USB
    // adapter comes back under its old name.
    ClosePort();
    ScratchDir dir("vr-pty-test-");
    // A name of this process's own: the line's UUCP lock is named after it.
    const std::string line = dir.Path() + "/line" + std::to_string(getpid());
    ASSERT_EQ(symlink(getenv("VR_COM3"), line.c_str()), 0);
    setenv("VR_COM3", line.c_str(), 1);
    OpenPort(3, 38400, 0, 8, 1);
    ASSERT_EQ(CommPort.OpenNumber, 3);
    EXPECT_TRUE(GetModemStatus() & MODEM_DCD);

    close(master_);
    master_ = -1;
    ASSERT_TRUE(Eventually([] { return (GetModemStatus() & MODEM_DCD) == 0; }));
    EXPECT_EQ(CommPort.LineGone, 1);
    EXPECT_EQ(CommPort.OpenNumber, 3) << "the port is still the one in use";
    SendByte('x');  // goes nowhere, harmlessly

    int slave2 = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master_, &slave2, name, nullptr, nullptr), 0);
    struct termios tio;
    tcgetattr(slave2, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave2, TCSANOW, &tio);
    ASSERT_EQ(unlink(line.c_str()), 0);
    ASSERT_EQ(symlink(name, line.c_str()), 0);
    EXPECT_EQ(HangUp(), 0) << "reopened, and a pty reports carrier";
    EXPECT_EQ(CommPort.LineGone, 0);
    ASSERT_TRUE(WritePeer(master_, "back"));
    EXPECT_EQ(ReceiveFromLink(4), "back");
    close(slave2);
}

TEST_F(PtyLinkTest, ModesTheFarEndSetsOnThePtyAreUndoneSoEveryByteArrivesUntouched)
{
    EXPECT_EQ(KeepLineRaw(), 0);  // as opened
    // A sender starting on the master sets modes for its own line; on a pty they land on ours:
    // flow control and input translation, as a ZMODEM sender does at start-up.
    struct termios tio;
    ASSERT_EQ(tcgetattr(master_, &tio), 0);
    tio.c_iflag |= BRKINT | IXON | ICRNL;
    tio.c_lflag |= ICANON | ISIG;
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &tio), 0);
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    ASSERT_TRUE(tio.c_iflag & IXON) << "this kernel keeps a pty master's modes apart; nothing to undo";

    EXPECT_EQ(KeepLineRaw(), 1);
    EXPECT_EQ(KeepLineRaw(), 0);
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    EXPECT_FALSE(tio.c_iflag & (BRKINT | IXON | ICRNL));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ISIG));
    // XON, XOFF, CR, the interrupt character: all data again.
    std::string sent = AllByteValues();
    ASSERT_TRUE(WritePeer(master_, sent));
    EXPECT_EQ(ReceiveFromLink(sent.size()), sent);
}
