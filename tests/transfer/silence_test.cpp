// Silences on a damaged line: a receiver that has lost its place says nothing, so a sender
// that only waits for it, or a receiver that only waits for a sender stopped behind a broken
// header, costs a time-out. Scripted peers play the side that lost its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "harness.h"
#include "script_peer.h"
#include "transfer/line_io.h"
#include "transfer/xfer_status.h"

namespace {
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Reads subpackets up to the next that is not a ZCRCG, checking them against the file from pos
// on and acknowledging a ZCRCQ when ack is set; returns that end (or what came instead).
int ReadToAnEnd(const std::string &file, long &pos, bool ack, Clock::time_point &lastData)
{
    uint8_t buf[RX_BUFFER_SIZE + 1];
    for (;;) {
        const int r = ReceiveSubpacket(buf, 1024);
        if (r < GOTCRCE)
            return r;
        if (std::string(reinterpret_cast<char *>(buf), size_t(Xs.rxCount)) != file.substr(size_t(pos), size_t(Xs.rxCount)))
            return ZERROR;
        pos += Xs.rxCount;
        if (Xs.rxCount > 0)
            lastData = Clock::now();
        if (r == GOTCRCQ && ack)
            SendHex(ZACK, pos);
        if (r != GOTCRCG)
            return r;
    }
}

// Our sender streams to a receiver that acknowledges the first 4096 bytes and then falls
// silent, as one whose frame end or header was damaged does: while waiting for the window
// (40,000 bytes: it stops 16 KB past the acknowledgement) and after the end of file (6,000
// bytes). The sender must go back to the acknowledged position within a few seconds, not
// wait a minute for the receiver's time-out, and the file must then arrive whole.
TEST(ZmodemSilence, SenderGoesBackToTheAcknowledgedPositionWhenTheReceiverFallsSilent)
{
    struct Case { size_t size; const char *what; };
    for (const Case &c : {Case{40000, "waiting for the window"}, Case{6000, "after the end of file"}}) {
        const std::string file = RandomBytes(c.size, 7);
        ScriptedSend send(file);
        double silentFor = -1;
        long resentFrom = -1;
        bool whole = false;
        {
            EngineOnFd engine(send.line.fd[0], send.dir.Path());
            uint8_t h[4];
            ASSERT_TRUE(ReadOffer(h)) << c.what;
            uint8_t init[4] = {0, 0, 0, CANFDX | CANOVIO | CANFC32};
            ASSERT_TRUE(AnswerOfferUntilData(init, h)) << c.what;
            long pos = 0;
            Clock::time_point lastData = Clock::now();
            // Only the first request for an acknowledgement is answered.
            ASSERT_EQ(ReadToAnEnd(file, pos, true, lastData), GOTCRCQ) << c.what;
            ASSERT_EQ(pos, 4096) << c.what;
            int end;
            while ((end = ReadToAnEnd(file, pos, false, lastData)) == GOTCRCQ) {
            }
            ASSERT_EQ(end, GOTCRCE) << c.what;
            if (c.size == 6000) {
                ASSERT_TRUE(Expect(ZEOF, h)) << c.what;
                lastData = Clock::now();
            }
            ASSERT_TRUE(Expect(ZDATA, h)) << c.what;
            silentFor = SecondsSince(lastData);
            resentFrom = Xs.rxPos;
            // From here on a receiver that answers everything.
            pos = Xs.rxPos;
            for (int r = 0; r != GOTCRCE;) {
                r = ReadToAnEnd(file, pos, true, lastData);
                ASSERT_GE(r, GOTCRCE) << c.what << " at " << pos;
                if (r == GOTCRCW) {
                    SendHex(ZACK, pos);
                    ASSERT_TRUE(Expect(ZDATA, h)) << c.what;
                    ASSERT_EQ(Xs.rxPos, pos) << c.what;
                }
            }
            ASSERT_TRUE(Expect(ZEOF, h)) << c.what;
            whole = Xs.rxPos == long(c.size) && pos == long(c.size);
            SendHexHeader(ZRINIT, init);
            ASSERT_TRUE(Expect(ZFIN, h)) << c.what;
            SendHex(ZFIN, 0);
            EXPECT_EQ(GetByteRx(100), 'O');
        }
        EXPECT_EQ(WaitPeer(send.child, 60), 0) << c.what;
        EXPECT_EQ(resentFrom, 4096) << c.what;
        EXPECT_GT(silentFor, 0.2) << c.what;
        EXPECT_LT(silentFor, 3.0) << c.what;
        EXPECT_TRUE(whole) << c.what;
    }
}

// Sends bytes as they stand, without escaping: broken frames.
void SendRaw(const std::string &bytes)
{
    LineSendBlock(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    LineFlushOutput();
}

struct BrokenAnswerArgs {
    int fd;
    bool subpacketBehind;  // the ZCRCW subpacket behind the broken header arrives too
    double within;         // seconds the receiver may take to ask again
};

// Sends 3072 bytes; the second subpacket arrives damaged, and so does the ZDATA header that
// answers the receiver's ZRPOS. Then it waits, as a sender does behind its first subpacket
// after a ZRPOS (a ZCRCW), until the receiver asks again. Exit status 0 when the file went
// through and the receiver asked again in time.
int SenderWithABrokenAnswer(void *p)
{
    auto *a = static_cast<BrokenAnswerArgs *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    XferResetState();
    Xs.rxTimeout = 100;
    Xs.crc32InUse = true;
    const std::string file = RandomBytes(3072, 8);
    const auto *data = reinterpret_cast<const uint8_t *>(file.data());
    uint8_t h[4], z[4] = {0, 0, 0, 0};
    try {
        if (!Expect(ZRINIT, h))
            return 1;
        const char offer[] = "f.bin\0" "3072";
        SendBinaryHeader(ZFILE, z);
        SendSubpacket(reinterpret_cast<const uint8_t *>(offer), sizeof offer, ZCRCW);
        if (!Expect(ZRPOS, h) || Xs.rxPos != 0)
            return 2;
        uint8_t pos[4];
        StoreHeaderPos(pos, 0);
        SendBinaryHeader(ZDATA, pos);
        SendSubpacket(data, 1024, ZCRCG);
        SendRaw(std::string("xyz") + char(ZDLE) + char(ZCRCG) + std::string(4, '\0'));  // a bad check
        if (!Expect(ZRPOS, h) || Xs.rxPos != 1024)
            return 3;
        const auto asked = Clock::now();
        SendRaw(std::string("*") + char(ZDLE) + "C" + std::string(9, '\x55'));  // a broken header
        if (a->subpacketBehind)
            SendSubpacket(data + 1024, 1024, ZCRCW);
        if (!Expect(ZRPOS, h) || Xs.rxPos != 1024)
            return 4;
        if (SecondsSince(asked) >= a->within)
            return 5;
        StoreHeaderPos(pos, 1024);
        SendBinaryHeader(ZDATA, pos);
        SendSubpacket(data + 1024, 1024, ZCRCG);
        SendSubpacket(data + 2048, 1024, ZCRCE);
        StoreHeaderPos(pos, 3072);
        SendBinaryHeader(ZEOF, pos);
        if (!Expect(ZRINIT, h))
            return 6;
        SendHexHeader(ZFIN, z);
        if (!Expect(ZFIN, h))
            return 7;
        SendRaw("OO");
    } catch (const XferCancelled &) {
        return 8;
    }
    return 0;
}

// Asked again within a second when the line falls silent behind the broken header; at once
// when the subpacket the sender waits behind (ZCRCW) arrives.
TEST(ZmodemSilence, ReceiverAsksAgainSoonWhenTheAnswerToItsZrposArrivesBroken)
{
    for (const BrokenAnswerArgs c : {BrokenAnswerArgs{0, false, 1.0}, BrokenAnswerArgs{0, true, 0.2}}) {
        TempDir dir;
        std::string dl = dir / "dl";
        mkdir(dl.c_str(), 0700);
        Pair line;
        BrokenAnswerArgs args{line.fd[1], c.subpacketBehind, c.within};
        pid_t child = RunInChild(SenderWithABrokenAnswer, &args);
        int result;
        {
            EngineOnFd engine(line.fd[0], dl);
            result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        }
        EXPECT_EQ(WaitPeer(child, 60), 0) << c.subpacketBehind;
        EXPECT_EQ(result, 0) << c.subpacketBehind;
        EXPECT_TRUE(ReadFile(dl + "/f.bin") == RandomBytes(3072, 8)) << c.subpacketBehind;
    }
}
}
