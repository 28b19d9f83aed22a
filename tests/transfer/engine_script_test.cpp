// The engine against scripted peers that do what lrzsz never does: ask for the same position
// over and over, send commands, ask for free space, send a wrong end of file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

#include "harness.h"
#include "script_peer.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"
#include "transfer/zframe.h"

namespace {
TEST(ZmodemScripted, SenderShortensSubpacketsForARepeatedPosition)
{
    TempDir dir;
    WriteFile(dir / "f.bin", RandomBytes(20000, 4));
    Pair line;
    SendArgs args{line.fd[1], "\"" + (dir / "f.bin") + "\""};
    pid_t child = RunInChild(SendInChild, &args);

    std::vector<int> firstLength;
    std::vector<int> frameZeroEnds;
    {
        EngineOnFd engine(line.fd[0], dir.Path());
        XferResetState();
        Xs.rxTimeout = 100;
        uint8_t h[4];
        ASSERT_TRUE(Expect(ZFILE, h));
        uint8_t buf[RX_BUFFER_SIZE + 1];
        ASSERT_EQ(ReceiveSubpacket(buf, 1024), GOTCRCW);
        EXPECT_STREQ(reinterpret_cast<char *>(buf), "f.bin");
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf) + 6).substr(0, 6), "20000 ");
        for (int round = 0; round < 9; ++round) {
            SendHex(ZRPOS, 0);
            ASSERT_TRUE(Expect(ZDATA, h)) << round;
            EXPECT_EQ(Xs.rxPos, 0);
            int first = -1, r;
            do {
                r = ReceiveSubpacket(buf, 1024);
                ASSERT_GE(r, GOTCRCE) << round;
                if (first < 0)
                    first = Xs.rxCount;
                if (round == 0)
                    frameZeroEnds.push_back(r);
            } while (r != GOTCRCW && r != GOTCRCE);
            firstLength.push_back(first);
        }
        SendHex(ZSKIP, 0);
        ASSERT_TRUE(Expect(ZFIN, h));
        SendHex(ZFIN, 0);
        EXPECT_EQ(GetByteRx(100), 'O');
        EXPECT_EQ(GetByteRx(100), 'O');
    }
    EXPECT_EQ(WaitPeer(child, 60), 0);
    EXPECT_EQ(firstLength, (std::vector<int>{1024, 1024, 1024, 1024, 1024, 1024, 512, 256, 256}));
    // A ZCRCW and a wait for the answer after every 10240 bytes.
    std::vector<int> ends(9, GOTCRCG);
    ends.push_back(GOTCRCW);
    EXPECT_EQ(frameZeroEnds, ends);
}

// A receiver that answers the offer with ZRINIT gives its buffer length: with 0 the sender streams
// the whole file in one frame, with 4096 it waits for an answer after every 4096 bytes.
TEST(ZmodemScripted, SenderTakesTheBufferLengthOfTheReceiversZrinit)
{
    struct Case { long bufferLength; std::vector<int> ends; const char *what; };
    // A streaming receiver is asked for an acknowledgement every 4096 bytes and the stream
    // waits for one 16384 bytes ahead; the frame still runs to the end of the file.
    std::vector<int> stream(19, GOTCRCG);
    for (int k : {3, 7, 11, 15})
        stream[size_t(k)] = GOTCRCQ;
    stream.push_back(GOTCRCE);
    const Case cases[] = {
        {0, stream, "no limit: one frame to the end of the file"},
        {4096, {GOTCRCG, GOTCRCG, GOTCRCG, GOTCRCW}, "a ZCRCW after every 4096 bytes"},
    };
    for (const Case &c : cases) {
        ScriptedSend send(RandomBytes(20000, 5));
        std::vector<int> ends;
        {
            EngineOnFd engine(send.line.fd[0], send.dir.Path());
            uint8_t h[4];
            ASSERT_TRUE(ReadOffer(h)) << c.what;
            uint8_t buf[RX_BUFFER_SIZE + 1];
            uint8_t init[4] = {uint8_t(c.bufferLength & 0xFF), uint8_t(c.bufferLength >> 8), 0, CANFDX | CANOVIO | CANFC32};
            // As rz does: its ZRINIT answers the ZRQINIT, its ZRPOS the offer.
            ASSERT_TRUE(AnswerOfferUntilData(init, h)) << c.what;
            int r;
            long received = 0;
            do {
                r = ReceiveSubpacket(buf, 1024);
                ASSERT_GE(r, GOTCRCE) << c.what;
                ends.push_back(r);
                received += Xs.rxCount;
                if (r == GOTCRCQ)
                    SendHex(ZACK, received);
            } while (r != GOTCRCW && r != GOTCRCE);
            SendHex(ZSKIP, 0);
            ASSERT_TRUE(Expect(ZFIN, h)) << c.what;
            SendHex(ZFIN, 0);
            EXPECT_EQ(GetByteRx(100), 'O');
            EXPECT_EQ(GetByteRx(100), 'O');
        }
        EXPECT_EQ(WaitPeer(send.child, 60), 0) << c.what;
        EXPECT_EQ(ends, c.ends) << c.what;
    }
}

// Towards a receiver that takes a whole stream, the sender asks for an acknowledgement a
// quarter of its window ahead; the window (16 KB at first) doubles each time twice its size was
// acknowledged without an error, up to 128 KB, and an error brings it back to 16 KB.
TEST(ZmodemScripted, SenderWidensItsWindowWhileNoErrorComesAndNarrowsItAfterOne)
{
    ScriptedSend send(RandomBytes(1024 * 1024, 6));
    std::vector<long> asks;  // where the sender asked for an acknowledgement
    long resentFrom = -1;
    {
        EngineOnFd engine(send.line.fd[0], send.dir.Path());
        uint8_t h[4];
        ASSERT_TRUE(ReadOffer(h));
        uint8_t buf[RX_BUFFER_SIZE + 1];
        const uint8_t init[4] = {0, 0, 0, CANFDX | CANOVIO | CANFC32};
        ASSERT_TRUE(AnswerOfferUntilData(init, h));
        long pos = 0;
        bool askedBack = false;
        for (int r = 0; r != GOTCRCE;) {
            r = ReceiveSubpacket(buf, 1024);
            ASSERT_GE(r, GOTCRCE) << pos;
            pos += Xs.rxCount;
            if (r == GOTCRCQ) {
                asks.push_back(pos);
                SendHex(ZACK, pos);
            }
            if (!askedBack && pos >= 800 * 1024) {
                // An error: everything from 700 KB on again. The frame ends, and a new one
                // starts where we asked, with a ZCRCW first.
                askedBack = true;
                SendHex(ZRPOS, 700 * 1024);
                while (r != GOTCRCE) {
                    r = ReceiveSubpacket(buf, 1024);
                    ASSERT_GE(r, GOTCRCE);
                }
                ASSERT_TRUE(Expect(ZDATA, h));
                resentFrom = pos = Xs.rxPos;
                asks.push_back(-1);
                r = 0;
            } else if (r == GOTCRCW) {
                SendHex(ZACK, pos);
                ASSERT_TRUE(Expect(ZDATA, h));
            }
        }
        ASSERT_TRUE(Expect(ZEOF, h));
        SendHexHeader(ZRINIT, init);
        ASSERT_TRUE(Expect(ZFIN, h));
        SendHex(ZFIN, 0);
        EXPECT_EQ(GetByteRx(100), 'O');
    }
    EXPECT_EQ(WaitPeer(send.child, 60), 0);
    EXPECT_EQ(resentFrom, 700 * 1024);
    // The distance between requests: 4, 8, 16, then 32 KB before the error (when the sender
    // reads the acknowledgements depends on timing, so not exactly where), 4 KB after it.
    std::vector<long> gaps;
    for (size_t i = 1; i < asks.size(); ++i)
        if (asks[i] > 0 && asks[i - 1] > 0)
            gaps.push_back(asks[i] - asks[i - 1]);
    ASSERT_GE(gaps.size(), 10u);
    EXPECT_EQ(gaps.front(), 4096);
    EXPECT_NE(std::find(gaps.begin(), gaps.end(), 8192), gaps.end());
    EXPECT_NE(std::find(gaps.begin(), gaps.end(), 16384), gaps.end());
    const auto error = std::find(asks.begin(), asks.end(), -1);
    ASSERT_NE(error, asks.end());
    std::vector<long> before;
    for (auto a = asks.begin() + 1; a < error; ++a)
        before.push_back(*a - *(a - 1));
    EXPECT_EQ(*std::max_element(before.begin(), before.end()), 32768) << "the widest window before the error";
    EXPECT_EQ(*(error + 2) - *(error + 1), 4096) << "back to the first window after it";
}

// rz answers ZRQINIT with ZRINIT and the offer with ZRPOS; the ZRPOS often arrives, in one
// piece, while the sender still reads behind the ZRINIT. It is the answer, not line noise:
// the data starts without a second offer (which would only have the receiver ask twice).
TEST(ZmodemScripted, SenderTakesAZrposArrivingWhileItReadsBehindTheZrinit)
{
    ScriptedSend send(RandomBytes(3000, 9));
    int afterZrpos = -1;
    {
        EngineOnFd engine(send.line.fd[0], send.dir.Path());
        uint8_t h[4];
        ASSERT_TRUE(ReadOffer(h));
        const uint8_t init[4] = {0, 0, 0, CANFDX | CANOVIO | CANFC32};
        SendHexHeader(ZRINIT, init);
        LineFlushOutput();
        usleep(50 * 1000);
        SendHex(ZRPOS, 0);
        do {
            afterZrpos = ReceiveHeader(h);
        } while (afterZrpos == ZERROR);
        SendHex(ZSKIP, 0);
        ASSERT_TRUE(Expect(ZFIN, h));
        SendHex(ZFIN, 0);
        EXPECT_EQ(GetByteRx(100), 'O');
    }
    EXPECT_EQ(WaitPeer(send.child, 60), 0);
    EXPECT_EQ(afterZrpos, ZDATA) << FrameName(afterZrpos);
}

struct ScriptResult {
    int fd;
};

// Asks for free space, sends a command, then a file with a wrong end of file first.
int OddSender(void *p)
{
    auto *a = static_cast<ScriptResult *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    XferResetState();
    Xs.rxTimeout = 100;
    Xs.crc32InUse = true;
    uint8_t h[4], z[4] = {0, 0, 0, 0};
    try {
        if (!Expect(ZRINIT, h))
            return 1;
        SendBinaryHeader(ZFREECNT, z);
        if (!Expect(ZACK, h) || Xs.rxPos != 0xFFFFFFFFL)
            return 2;
        const char *offer = "odd.txt\0" "11";
        SendBinaryHeader(ZFILE, z);
        SendSubpacket(reinterpret_cast<const uint8_t *>(offer), 11, ZCRCW);
        if (!Expect(ZRPOS, h))
            return 3;
        uint8_t pos[4];
        StoreHeaderPos(pos, 0);
        SendBinaryHeader(ZDATA, pos);
        SendSubpacket(reinterpret_cast<const uint8_t *>("hello world"), 11, ZCRCE);
        // Not where the data ended, after the sender answered the receiver's ZRPOS: the data
        // behind a damaged header is missing, and the receiver asks for it at once.
        StoreHeaderPos(pos, 3);
        SendBinaryHeader(ZEOF, pos);
        const auto wrongEnd = std::chrono::steady_clock::now();
        if (!Expect(ZRPOS, h) || Xs.rxPos != 11 ||
            std::chrono::steady_clock::now() - wrongEnd > std::chrono::milliseconds(500))
            return 8;
        StoreHeaderPos(pos, 11);
        SendBinaryHeader(ZEOF, pos);
        if (!Expect(ZRINIT, h))
            return 4;
        const char *command = "touch pwned";
        SendBinaryHeader(ZCOMMAND, z);
        SendSubpacket(reinterpret_cast<const uint8_t *>(command), std::strlen(command) + 1, ZCRCW);
        if (!Expect(ZCOMPL, h) || Xs.rxPos != 0)
            return 5;
        SendHexHeader(ZFIN, z);
        if (!Expect(ZFIN, h))
            return 6;
        LineSendBlock(reinterpret_cast<const uint8_t *>("OO"), 2);
        LineFlushOutput();
    } catch (const XferCancelled &) {
        return 7;
    }
    return 0;
}

TEST(ZmodemScripted, ReceiverAnswersFreeSpaceIgnoresCommandsAndAsksAgainAfterAWrongEof)
{
    TempDir dir;
    std::string dl = dir / "dl";
    mkdir(dl.c_str(), 0700);
    Pair line;
    ScriptResult args{line.fd[1]};
    pid_t child = RunInChild(OddSender, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        EXPECT_EQ(Xs.errorCount, 0);
    }
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(dl + "/odd.txt"), "hello world");
    EXPECT_EQ(ListDir(dl), std::vector<std::string>{"odd.txt"});
    EXPECT_FALSE(FileExists(dir / "pwned"));
}

// Offers part.txt ("hello world") with crash recovery but cannot tell the CRC of its start:
// asked for it, it offers the file again, as a sender does with a header it does not know.
// The receiver then goes on from the length it has.
int ResumingSenderWithoutCrc(void *p)
{
    auto *a = static_cast<ScriptResult *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    XferResetState();
    Xs.rxTimeout = 100;
    Xs.crc32InUse = true;
    uint8_t h[4], z[4] = {0, 0, 0, 0}, resume[4] = {0, 0, 0, ZCRESUM};
    const char offer[] = "part.txt\0" "11";
    try {
        if (!Expect(ZRINIT, h))
            return 1;
        SendBinaryHeader(ZFILE, resume);
        SendSubpacket(reinterpret_cast<const uint8_t *>(offer), sizeof offer, ZCRCW);
        if (!Expect(ZCRC, h) || Xs.rxPos != 5)
            return 2;
        SendBinaryHeader(ZFILE, resume);
        SendSubpacket(reinterpret_cast<const uint8_t *>(offer), sizeof offer, ZCRCW);
        if (!Expect(ZRPOS, h) || Xs.rxPos != 5)
            return 3;
        uint8_t pos[4];
        StoreHeaderPos(pos, 5);
        SendBinaryHeader(ZDATA, pos);
        SendSubpacket(reinterpret_cast<const uint8_t *>(" world"), 6, ZCRCE);
        StoreHeaderPos(pos, 11);
        SendBinaryHeader(ZEOF, pos);
        if (!Expect(ZRINIT, h))
            return 4;
        SendHexHeader(ZFIN, z);
        if (!Expect(ZFIN, h))
            return 5;
        LineSendBlock(reinterpret_cast<const uint8_t *>("OO"), 2);
        LineFlushOutput();
    } catch (const XferCancelled &) {
        return 6;
    }
    return 0;
}

TEST(ZmodemScripted, ResumeWithoutTheSendersCrcGoesOnFromTheShorterFile)
{
    TempDir dir;
    std::string dl = dir / "dl";
    mkdir(dl.c_str(), 0700);
    WriteFile(dl + "/part.txt", "hello");
    Pair line;
    ScriptResult args{line.fd[1]};
    pid_t child = RunInChild(ResumingSenderWithoutCrc, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(dl + "/part.txt"), "hello world");
    EXPECT_EQ(ListDir(dl), std::vector<std::string>{"part.txt"});
}

// A sender that ends an empty batch at once and answers each of our ZFINs from a list:
// "OO", its own ZFIN again (it missed ours), or nothing (its "OO" lost on the way, as when it
// flushes the line as it exits). It leaves when we hang up; its exit status is the count of
// ZFINs it got from us.
struct EndArgs {
    int fd;
    std::vector<std::string> answers;
};

int EndingSender(void *p)
{
    auto *a = static_cast<EndArgs *>(p);
    std::signal(SIGPIPE, SIG_IGN);
    EngineOnFd engine(a->fd, "/nonexistent");
    XferResetState();
    Xs.rxTimeout = 100;
    uint8_t h[4], z[4] = {0, 0, 0, 0};
    int ours = 0;
    try {
        if (!Expect(ZRINIT, h))
            return 100;
        SendHexHeader(ZFIN, z);
        for (;;) {
            int r = ReceiveHeader(h);
            if (r == ZTIMEOUT)
                return 101;
            if (r != ZFIN)
                continue;
            ++ours;
            std::string answer = size_t(ours) <= a->answers.size() ? a->answers[size_t(ours) - 1] : "";
            if (answer == "ZFIN") {
                SendHexHeader(ZFIN, z);
            } else {
                LineSendBlock(reinterpret_cast<const uint8_t *>(answer.data()), answer.size());
                LineFlushOutput();
            }
        }
    } catch (const XferCancelled &) {
        return ours;
    }
}

TEST(ZmodemScripted, ReceiverEndsTheBatchWhenTheSendersOOIsLostOrRepeatsZfinWhenItWasMissed)
{
    struct Case {
        std::vector<std::string> answers;
        int zfinsSent;
    };
    const Case cases[] = {
        {{"OO"}, 1},
        {{""}, 1},              // the "OO" never arrives: no second or third ZFIN into silence
        {{"ZFIN", "OO"}, 2},
        {{"ZFIN", ""}, 2},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Pair line;
        EndArgs args{line.fd[1], c.answers};
        pid_t child = RunInChild(EndingSender, &args);
        int result;
        {
            EngineOnFd engine(line.fd[0], dir.Path());
            result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        }
        shutdown(line.fd[0], SHUT_RDWR);
        EXPECT_EQ(result, 0) << c.answers.size();
        EXPECT_EQ(WaitPeer(child, 120), c.zfinsSent) << c.answers.size() << " " << c.answers[0];
    }
}
}
