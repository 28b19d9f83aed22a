/*
 * Owns the engine's one attached line and two 64 KiB buffers. Readers take bytes from inBuf and
 * refill it with short waits, checking carrier, keys and the termination request in between.
 * Writers append to outBuf, which goes out when full, on an explicit flush, or before a reader
 * waits, so a request is sent before its answer is awaited. A failed write is latched and cancels
 * the transfer once. The byte totals and their start time feed the rates; Xs.bytesRead counts only
 * bytes handed to the protocol code.
 */
#include "transfer/line_io.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "config/config_record.h"
#include "platform/thread/sync.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

std::atomic<int> XferTerminateRequested{0};
std::atomic<int> XferInterruptRequested{0};
std::atomic<int> XferRunning{0};

long long LineClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
XferLine *line = nullptr;

uint8_t inBuf[65536];
size_t inPos = 0, inLen = 0;
uint8_t outBuf[65536];
size_t outLen = 0;
bool writeFailed = false;
// Input can only answer what has gone out: the descriptor is asked again after a write.
bool askLine = true;

long totalReceived = 0;
long totalSent = 0;
std::chrono::steady_clock::time_point counterStart = std::chrono::steady_clock::now();

// The caller must already have checked inPos < inLen.
inline int Take()
{
    ++Xs.bytesRead;
    return inBuf[inPos++];
}

bool Fill(int waitMs)
{
    if (!line)
        return false;
    // Reads into the whole buffer, so any unread bytes would be lost; callers Fill only once inPos
    // has reached inLen, or after DrainInput has reset it.
    long n = line->Read(inBuf, sizeof inBuf, waitMs);
    if (n <= 0)
        return false;
    inPos = 0;
    inLen = static_cast<size_t>(n);
    totalReceived += n;
    return true;
}

void CheckCarrier()
{
    if (Config.IgnoreCarrier || !line || line->Carrier())
        return;
    XferShowMessage("CARRIER LOST");
    SleepMs(1000);
    XferAbort();
}

void CheckKeysAndSignals()
{
    if (XferTerminateRequested.load())
        XferTerminate();
    if (XferKeyWaiting())
        XferCheckKeyboard();
}

// Waits for input up to ms; true when a byte is buffered.
bool WaitForInput(long ms, bool carrierChecks)
{
    const long long deadline = LineClockMs() + ms;
    for (;;) {
        const long long left = deadline - LineClockMs();
        // Waits in slices of at most 50 ms so carrier, ESC and the termination request are seen
        // meanwhile; for ms = 120 the attempts are about 50, 50 and 20 ms.
        if (Fill(static_cast<int>(std::clamp(left, 0LL, 50LL))))
            return true;
        if (carrierChecks)
            CheckCarrier();
        CheckKeysAndSignals();
        if (LineClockMs() >= deadline)
            return false;
    }
}

void WriteOut(const uint8_t *buf, size_t n)
{
    if (writeFailed || !line)
        return;
    // Sending makes an answer possible, so LineReceivedCount asks the line again.
    askLine = true;
    if (!line->Write(buf, n)) {
        // The line is gone: cancel once; the cancel's own writes go nowhere.
        writeFailed = true;
        XferAbort();
    }
}
}

void XferAttachLine(XferLine *l)
{
    line = l;
    // Attaching drops anything buffered in either direction and clears the latched write failure;
    // askLine and the counters are left as they are.
    inPos = inLen = 0;
    outLen = 0;
    writeFailed = false;
}

XferLine *XferCurrentLine() { return line; }

void LineKeepRawModes()
{
    if (line)
        line->KeepRawModes();
}

// 35 tenths gives 3 seconds; anything under 20 gives 2.
int TimeoutSeconds(int tenths) { return std::max(tenths, 20) / 10; }

int GetByteRx(int tenths)
{
    if (inPos < inLen)
        return Take();
    // Queued output goes out before any wait for the answer to it.
    LineFlushOutput();
    if (Fill(0))
        return Take();
    CheckCarrier();
    CheckKeysAndSignals();
    if (Fill(0))
        return Take();
    // When Xs.shortWaitMs is set, it replaces the whole-second time-out.
    const long waitMs = Xs.shortWaitMs > 0 ? Xs.shortWaitMs : TimeoutSeconds(tenths) * 1000L;
    if (WaitForInput(waitMs, true))
        return Take();
    return ZTIMEOUT;
}

int GetByteWithin(int ms)
{
    if (inPos < inLen)
        return Take();
    LineFlushOutput();
    if (WaitForInput(ms, true))
        return Take();
    return ZTIMEOUT;
}

int GetByteTx(int tenths)
{
    if (inPos < inLen)
        return Take();
    LineFlushOutput();
    if (Fill(0))
        return Take();
    // The sender's reader skips the carrier check that GetByteRx makes.
    CheckKeysAndSignals();
    if (Fill(0))
        return Take();
    if (!WaitForInput(TimeoutSeconds(tenths) * 1000L, false))
        return ZTIMEOUT;
    int c = Take();
    // After a real wait, a non-CAN byte with more input already behind it counts as a burst and is
    // reported as ZERROR; a CAN is returned even then.
    if (c != CAN && (inPos < inLen || line->Available() > 0))
        return ZERROR;
    return c;
}

const uint8_t *LineBuffered(size_t &count)
{
    // The bytes stay in place only until the next Fill or DrainInput replaces them.
    count = inLen - inPos;
    return inBuf + inPos;
}

void LineConsume(size_t n)
{
    // There is no bound check here: n must not exceed the count LineBuffered gave.
    inPos += n;
    Xs.bytesRead += static_cast<long>(n);
}

void LineUnread()
{
    // Does nothing when no byte has been taken since the last refill.
    if (inPos > 0) {
        --inPos;
        --Xs.bytesRead;
    }
}

long LineReceivedCount()
{
    if (inPos < inLen)
        return static_cast<long>(inLen - inPos);
    // Buffered bytes are counted first; once the line reported nothing, it is not asked again
    // until a write sets askLine.
    if (!line || !askLine)
        return 0;
    long n = std::max(line->Available(), 0L);
    askLine = n > 0;
    return n;
}

void DrainInput()
{
    inPos = inLen = 0;
    // Each Fill(0) reads what is waiting and throws it away; the loop stops when the line reports
    // nothing or a read yields nothing.
    while (line && line->Available() > 0 && Fill(0))
        inPos = inLen = 0;
}

void LineFlushPort()
{
    LineFlushOutput();
    // Only what came in is dropped: what went out is meant for the peer, and flushing the
    // driver's output would cut off the answer or the cancel sequence just written.
    DrainInput();
}

void LineSendByte(uint8_t b)
{
    if (outLen == sizeof outBuf)
        LineFlushOutput();
    outBuf[outLen++] = b;
    ++totalSent;
}

void LineSendBlock(const uint8_t *buf, size_t n)
{
    totalSent += static_cast<long>(n);
    if (outLen + n > sizeof outBuf) {
        LineFlushOutput();
        // Queued output goes first to keep the order. A block larger than half the buffer is then
        // written directly, and a smaller one is copied in.
        if (n > sizeof outBuf / 2) {
            WriteOut(buf, n);
            return;
        }
    }
    std::memcpy(outBuf + outLen, buf, n);
    outLen += n;
}

uint8_t *LineOutputSpace(size_t n)
{
    // Flushing empties the whole buffer, so any n up to half of it fits afterwards.
    if (outLen + n > sizeof outBuf)
        LineFlushOutput();
    return outBuf + outLen;
}

void LineOutputCommit(size_t k)
{
    outLen += k;
    totalSent += static_cast<long>(k);
}

void LineFlushOutput()
{
    if (outLen == 0)
        return;
    size_t n = outLen;
    // outLen is zeroed before the write, so a flush reached again while WriteOut runs does not
    // resend these bytes.
    outLen = 0;
    WriteOut(outBuf, n);
}

void SendCancel()
{
    static const uint8_t cancel[20] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN,
                                       BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS};
    LineSendBlock(cancel, sizeof cancel);
    // Flushed at once, so the sequence goes out even if no read follows.
    LineFlushOutput();
}

void SendAttention(const char *attention)
{
    // The string comes from the sender: its pauses and breaks together may hold us this long
    // at most; the rest of them are left out, its bytes still go.
    int allowanceMs = AttentionTimeCapMs;
    // For example, three 0xDE pauses use the whole 3000 ms, and a 0xDD after them sends no break.
    // A break costs 250 ms and is skipped when less remains; a pause is cut to what remains.
    for (const char *p = attention; *p; ++p) {
        uint8_t b = static_cast<uint8_t>(*p);
        if (b == 0xDD) {
            LineFlushOutput();
            if (line && allowanceMs >= 250) {
                line->SendBreak(250);
                allowanceMs -= 250;
            }
        } else if (b == 0xDE) {
            LineFlushOutput();
            int pause = std::min(1000, allowanceMs);
            LinePause(pause);
            allowanceMs -= pause;
        } else {
            LineSendByte(b);
        }
    }
    LineFlushOutput();
}

void LinePause(int ms)
{
    // In slices, so that ESC, a lost carrier and the termination signal end it at once.
    constexpr int Slice = 10;
    // The checks run before each slice, so ESC or a lost carrier ends the pause within about 10
    // ms; 25 ms runs as 10, 10 and 5.
    for (int waited = 0; waited < ms; waited += Slice) {
        CheckCarrier();
        CheckKeysAndSignals();
        SleepMs(std::min(Slice, ms - waited));
    }
}

void XferResetCounters()
{
    totalReceived = 0;
    totalSent = 0;
    counterStart = std::chrono::steady_clock::now();
}

static long Cps(long total, long base)
{
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - counterStart).count();
    // Less than a second since the reset reports 0 instead of a rate from a tiny interval.
    if (secs < 1.0)
        return 0;
    // base is taken off first: 5000 received with a base of 1000 over 2 s gives 2000.
    return static_cast<long>((total - base) / secs);
}

long XferReceiveCps(long base) { return Cps(totalReceived, base); }
long XferSendCps(long base) { return Cps(totalSent, base); }
long LineTotalReceived() { return totalReceived; }
long LineTotalSent() { return totalSent; }
