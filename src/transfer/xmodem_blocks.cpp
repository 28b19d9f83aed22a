// The XMODEM block on the wire: read with its checks by the receiver, sent and answered for
// the sender.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/thread/sync.h"
#include "services/usage_log.h"
#include "transfer/block_engine.h"
#include "transfer/crc.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

uint8_t BlockData[1024];

void PurgeInput() { DrainInput(); }

void LetReceiverSettle(bool again)
{
    // Receivers commonly purge their input right after answering; a block that overtakes
    // the purge is lost and costs a time-out. A line delays it naturally, a pty does not.
    // A receiver that has just started is the slowest to purge; one that has just asked
    // again is purging now. lrzsz's rb and rx purge after every ACK as well: a block sent
    // the instant its ACK arrives is lost now and then and costs their time-out, seconds.
    LineFlushOutput();
    if (Xs.firstBlock)
        SleepMs(20);
    else if (again)
        SleepMs(2);
    else
        SleepMs(1);
}

void SendControl(uint8_t c)
{
    LineSendByte(c);
    LineFlushOutput();
}

namespace {
// Reads n bytes, each within two seconds; false on a time-out. Takes what is buffered in one go.
bool ReadBytes(uint8_t *dst, int n)
{
    int got = 0;
    while (got < n) {
        size_t avail;
        const uint8_t *p = LineBuffered(avail);
        size_t take = std::min(avail, static_cast<size_t>(n - got));
        if (take > 0) {
            std::memcpy(dst + got, p, take);
            LineConsume(take);
            got += static_cast<int>(take);
            continue;
        }
        int c = GetByteRx(20);
        if (c < 0)
            return false;
        dst[got++] = static_cast<uint8_t>(c);
    }
    return true;
}

bool CheckOk(const uint8_t *check)
{
    if (Xs.crcFlag)
        return Crc16(check, 2, Crc16(BlockData, static_cast<size_t>(Xs.rxBlockLen))) == 0;
    uint8_t sum = 0;
    for (int i = 0; i < Xs.rxBlockLen; ++i)
        sum = static_cast<uint8_t>(sum + BlockData[i]);
    return sum == check[0];
}

void ReportLogged(const char *shown, const char *logged)
{
    XferReportError(shown);
    LogLine("%s", logged);
}

// What is still coming of a bad block is dropped until the line has been quiet this long: a
// sender stops after each block for our answer, and the bytes of a block still on its way
// follow each other far closer, even at 300 bps. Waiting for seconds of silence instead made
// every damaged block cost seconds.
constexpr int QuietMs = 100;
// A line that never falls quiet (noise) is answered after this long all the same.
constexpr int DrainLimitMs = 3000;

// After a bad try: let the line go quiet, then ask again.
void CleanUp(int &tenths)
{
    Xs.lastFailChar = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(DrainLimitMs);
    for (;;) {
        size_t n;
        LineBuffered(n);
        LineConsume(n);
        if (GetByteWithin(QuietMs) < 0 || std::chrono::steady_clock::now() > giveUp)
            break;
    }
    if (Xs.firstBlock) {
        SendControl(Xs.crcFlag ? WANTCRC : NAK);
    } else {
        tenths = 40;
        SendControl(NAK);
    }
}
}

int ReadBlock(int tenths)
{
    for (int tries = 0; tries < 10; ++tries) {
        int c = GetByteRx(tenths);
        if (c == SOH || c == STX) {
            Xs.rxBlockLen = c == SOH ? 128 : 1024;
            int number = GetByteRx(20);
            int complement = GetByteRx(20);
            if (number + complement != 255) {
                ReportLogged("Sector # garbled", "Sector number garbled");
                CleanUp(tenths);
                continue;
            }
            uint8_t check[2];
            bool complete = ReadBytes(BlockData, Xs.rxBlockLen);
            Xs.bytesRead -= Xs.rxBlockLen;
            if (complete)
                complete = ReadBytes(check, Xs.crcFlag ? 2 : 1);
            if (!complete) {
                ReportLogged("TIMEOUT", "TIMEOUT");
                CleanUp(tenths);
                continue;
            }
            if (!CheckOk(check)) {
                CleanUp(tenths);
                continue;
            }
            if (Xs.firstBlock)
                LineKeepRawModes();
            Xs.firstBlock = false;
            Xs.lastFailChar = 0;
            return number;
        }
        if (c == EOT) {
            Xs.lastFailChar = 0;
            return XMODEM_EOF;
        }
        if (c == CAN) {
            if (Xs.lastFailChar == CAN) {
                ReportLogged("Sender CANcelled", "Sender CANcelled");
                return -1;
            }
            Xs.lastFailChar = CAN;
            continue;
        }
        if (c == ZTIMEOUT && !Xs.firstBlock)
            ReportLogged("TIMEOUT", "TIMEOUT");
        CleanUp(tenths);
    }
    SendCancel();
    PurgeInput();
    return -1;
}

namespace {
uint8_t frame[3 + 1024 + 2];

void Transmit(const uint8_t *data, int number, int length)
{
    frame[0] = length == 1024 ? STX : SOH;
    frame[1] = static_cast<uint8_t>(number);
    frame[2] = static_cast<uint8_t>(255 - frame[1]);
    std::memcpy(frame + 3, data, static_cast<size_t>(length));
    size_t n = 3 + static_cast<size_t>(length);
    if (Xs.crcFlag) {
        uint16_t crc = Crc16(data, static_cast<size_t>(length));
        frame[n++] = static_cast<uint8_t>(crc >> 8);
        frame[n++] = static_cast<uint8_t>(crc);
    } else {
        uint8_t sum = 0;
        for (int i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + data[i]);
        frame[n++] = sum;
    }
    LineSendBlock(frame, n);
}

// A streaming sender hears nothing but a cancel.
int ReceiverCancelledStream()
{
    while (LineReceivedCount() > 0) {
        int c = GetByteTx(20);
        if (c == CAN && Xs.lastFailChar == CAN) {
            XferReportError("Cancelled");
            return -1;
        }
        Xs.lastFailChar = c;
    }
    return 0;
}

}

int ReadAnswer(int tenths)
{
    int c = GetByteTx(tenths);
    if (c != ZERROR)
        return c;
    // A fast receiver's ACK and its next request arrive together; the ACK still counts.
    LineUnread();
    size_t n;
    const uint8_t *p = LineBuffered(n);
    if (n > 0 && p[0] == ACK) {
        LineConsume(1);
        return ACK;
    }
    LineConsume(1);
    return ZERROR;
}

namespace {
enum Answer { ANSWER_SENT, ANSWER_AGAIN, ANSWER_FAILED, ANSWER_WAIT };

Answer Judge(int c, int previous, int length)
{
    switch (c) {
    case ACK:
        Xs.firstBlock = false;
        Xs.blocksSent += length / 128;
        return ANSWER_SENT;
    case NAK:
        XferReportError("NAK on sector");
        return ANSWER_AGAIN;
    case WANTCRC:
        if (Xs.firstBlock)
            Xs.crcFlag = true;
        XferReportError("NAK on sector");
        return ANSWER_AGAIN;
    case ZTIMEOUT:
        XferReportError("Timeout on ACK");
        return ANSWER_AGAIN;
    case CAN:
        if (previous == CAN) {
            XferReportError("Cancelled");
            return ANSWER_FAILED;
        }
        return ANSWER_WAIT;
    case ZERROR:
        XferReportError("Got burst on ACK");
        return ANSWER_WAIT;
    default:
        XferReportError("Got error on ACK");
        return ANSWER_WAIT;
    }
}
}

int SendOneBlock(const uint8_t *data, int number, int length, int answerTenths, bool silenceEnds)
{
    int previous = 0;
    for (int sent = 0; sent < 11; ++sent) {
        if (!Xs.streaming || number == 0)
            LetReceiverSettle(sent > 0);
        Transmit(data, number, length);
        if (Xs.streaming) {
            Xs.firstBlock = false;
            // Block 0 is answered with the start of the data, which is not ours to read here.
            if (number == 0) {
                LineFlushOutput();
                return 0;
            }
            return ReceiverCancelledStream();
        }
        LineFlushOutput();
        int c = ReadAnswer(answerTenths);
        if (c == ZTIMEOUT && silenceEnds)
            return 0;
        Answer a = Judge(c, previous, length);
        // Past a doubtful answer only a request to send again, a time-out or a second CAN counts.
        while (a == ANSWER_WAIT) {
            previous = c;
            c = GetByteTx(answerTenths);
            if (c == ZTIMEOUT && silenceEnds)
                return 0;
            if (c == ZTIMEOUT)
                a = ANSWER_AGAIN;
            else if (c == NAK || c == WANTCRC || (c == CAN && previous == CAN))
                a = Judge(c, previous, length);
        }
        if (a == ANSWER_SENT)
            return 0;
        if (a == ANSWER_FAILED)
            return -1;
    }
    XferReportError("Too many retries");
    return -1;
}
