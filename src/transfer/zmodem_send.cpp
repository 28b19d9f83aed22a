// EngineSend, the send list and the ZMODEM sender.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/thread/sync.h"
#include "transfer/block_protocols.h"
#include "transfer/engine.h"
#include "transfer/engine_common.h"
#include "transfer/line_io.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"
#include "transfer/zframe.h"

namespace {
uint8_t zeroHeader[4];

void CloseInput()
{
    if (Xs.inFile) {
        std::fclose(Xs.inFile);
        Xs.inFile = nullptr;
    }
}

void SendBinary(int type, long pos)
{
    uint8_t h[4];
    StoreHeaderPos(h, pos);
    SendBinaryHeader(type, h);
}

bool IsXoff(int c) { return c == 0x13 || c == 0x93; }

// How fast the receiver has acknowledged this file so far: bytes acknowledged forward (a
// ZRPOS counts for what comes before its position), over the time since the data phase
// began. The first file of a batch has no rate until its first acknowledgement; later files
// start from the one before.
struct AckRate {
    long long startMs = 0;
    long advanced = 0;
    double bytesPerSecond = 0;
};
AckRate ackRate;

void CountAck(long pos)
{
    if (pos <= Xs.lastAck)
        return;
    ackRate.advanced += pos - Xs.lastAck;
    const long long ms = std::max(1LL, LineClockMs() - ackRate.startMs);
    ackRate.bytesPerSecond = double(ackRate.advanced) * 1000.0 / double(ms);
}

// A receiver that stays silent while we wait has usually lost its place on a damaged line: a
// damaged frame end leaves it reading a subpacket that never ends, a damaged header (ZEOF's
// too) leaves it searching for a header while all we had to send is sent. Waiting for its
// own time-out costs seconds, so after a silence twice as long as the unacknowledged bytes
// take at the rate acknowledgements came (at least a quarter of a second, doubling each
// time) the sender goes back to the last acknowledged position as if the receiver had asked
// for it: the frame end that precedes the new ZDATA ends a stuck subpacket (its check fails,
// so the receiver asks for its own position), and a position never ahead of the receiver's
// keeps receivers that save early blocks from holding data we then never send. Without a
// rate yet, 20 s: a receiver in trouble asks itself after its own 10 s, and a slow line's
// first acknowledgement may take that long.
long FirstNudgeMs()
{
    if (ackRate.bytesPerSecond <= 0)
        return 20000;
    const double ms = 2000.0 * double(Xs.txPos - Xs.lastAck) / ackRate.bytesPerSecond;
    return static_cast<long>(std::min(60000.0, std::max(250.0, ms)));
}

// How far the stream may run ahead of the receiver's last acknowledgement, and how often it
// asks for one (ZCRCQ, a quarter of the way). A receiver that finds an error discards
// everything already on its way; a socket or a modem can hold hundreds of kilobytes, so
// without a bound each error would cost all of them. The window starts small and doubles
// each time twice its size has been acknowledged without an error, up to what keeps a fast
// link busy; an error brings it back to the start.
constexpr long FirstWindow = 16 * 1024;
constexpr long LargestWindow = 128 * 1024;
struct Window {
    long size = FirstWindow;
    long cleanFrom = 0;  // the position since which no error came
};
Window window;

void WidenOnAck(long pos)
{
    if (window.size < LargestWindow && pos - window.cleanFrom >= 2 * window.size) {
        window.size *= 2;
        window.cleanFrom = pos;
    }
}

// The receiver's silence so far, across the nudges that did not end it.
struct Silence {
    long ms = 0;
    int nudges = 0;
};
Silence silence;

// Acts on a request to send from Xs.rxPos on.
int GoBackTo()
{
    XferReportError("Resending packet");
    if (Xs.lastBlockLen >= 0 && Xs.rxPos == Xs.lastBlockPos) {
        Xs.noReread = true;
    } else {
        Xs.noReread = false;
        if (Xs.inFile) {
            std::clearerr(Xs.inFile);
            std::fseek(Xs.inFile, Xs.rxPos, SEEK_SET);
        }
    }
    Xs.txPos = Xs.lastAck = Xs.bytesSent = Xs.rxPos;
    if (Xs.rxPos == Xs.lastSync && ++Xs.resendCount > 4 && Xs.txBlockLen > 256)
        Xs.txBlockLen /= 2;
    // A kept block longer than the shortened subpacket is read again at the new
    // length; resending it whole would meet the same errors for ever.
    if (Xs.noReread && Xs.lastBlockLen > Xs.txBlockLen && Xs.inFile) {
        Xs.noReread = false;
        std::clearerr(Xs.inFile);
        std::fseek(Xs.inFile, Xs.rxPos, SEEK_SET);
    }
    Xs.lastSync = Xs.rxPos;
    window = Window{FirstWindow, Xs.rxPos};
    return ZRPOS;
}

// Reads headers until one the data phase can act on.
int Resync(bool anyAck)
{
    uint8_t rh[4];
    const long fullMs = TimeoutSeconds(Xs.rxTimeout) * 1000L;
    for (;;) {
        const long nudgeAfter = FirstNudgeMs() << std::min(silence.nudges, 6);
        Xs.shortWaitMs = static_cast<int>(std::max(1L, std::min(nudgeAfter, fullMs - silence.ms)));
        int r = ReceiveHeader(rh);
        Xs.shortWaitMs = 0;
        if (r != ZTIMEOUT) {
            silence = Silence{};
        } else if (silence.ms + nudgeAfter < fullMs) {
            silence.ms += nudgeAfter;
            ++silence.nudges;
            Xs.rxPos = Xs.lastAck;
            return GoBackTo();
        }
        switch (r) {
        case ZTIMEOUT:
        case ZCARRIER:
        case ZABORT:
        case ZFIN:
        case ZCAN:
            XferShowMessage("Timeout");
            return ZERROR;
        case ZRINIT:
        case ZSKIP:
            CloseInput();
            return r;
        case ZACK:
            CountAck(Xs.rxPos);
            WidenOnAck(Xs.rxPos);
            Xs.lastAck = Xs.rxPos;
            if (anyAck || Xs.rxPos == Xs.txPos)
                return ZACK;
            break;
        case ZRPOS:
            // The receiver has everything before the position it asks for.
            CountAck(Xs.rxPos);
            return GoBackTo();
        default:
            SendBinaryHeader(ZNAK, zeroHeader);
            break;
        }
    }
}

// Drops what the receiver sent behind a header, acting on a new header start.
// Returns 0 when the line is quiet, or the result of a resynchronisation.
int SkipWaiting()
{
    while (LineReceivedCount() > 0) {
        int c = GetByteTx(20);
        if (c == CAN || c == ZPAD)
            return Resync(true);
        if (IsXoff(c))
            GetByteTx(100);
    }
    return 0;
}

enum SendResult { FILE_DONE = 0, FILE_FAILED = -1 };

// Waits for acknowledgements until the stream is back inside the window. Returns 0 to go on
// streaming, or the header that ended the wait (ZRPOS, ZRINIT, ZSKIP, ZERROR).
int WaitForWindow(bool lastAskedForAck)
{
    static const uint8_t nothing[1] = {0};
    if (Xs.txPos - Xs.lastAck < window.size)
        return 0;
    if (!lastAskedForAck)
        SendSubpacket(nothing, 0, ZCRCQ);
    while (Xs.txPos - Xs.lastAck >= window.size) {
        const int r = Resync(true);
        if (r != ZACK)
            return r;
    }
    return 0;
}

int SendData()
{
    Xs.txBlockLen = 1024;
    if (Xs.rxBufLen != 0 && Xs.rxBufLen < Xs.txBlockLen)
        Xs.txBlockLen = Xs.rxBufLen;
    Xs.lastAck = Xs.txPos;
    window = Window{FirstWindow, Xs.txPos};
    silence = Silence{};
    ackRate.startMs = LineClockMs();
    ackRate.advanced = 0;
    Xs.resendCount = 0;
    int junk = 0;
    static const uint8_t nothing[1] = {0};

    for (;;) {
        // A frame.
        long room = Xs.rxBufLen;
        SendBinary(ZDATA, Xs.txPos);
        long askAckAt = Xs.txPos + window.size / 4;
        int r = 0;
        bool toWait = false;
        for (;;) {
            int n;
            if (Xs.noReread) {
                n = Xs.lastBlockLen;
            } else {
                Xs.lastBlockPos = Xs.txPos;
                n = static_cast<int>(std::fread(TxBuffer, 1, static_cast<size_t>(Xs.txBlockLen), Xs.inFile));
                Xs.lastBlockLen = n;
            }
            Xs.noReread = false;

            room -= n;
            uint8_t end;
            if (n < Xs.txBlockLen)
                end = ZCRCE;
            else if (junk > 3)
                end = ZCRCW;
            else if (Xs.bytesSent == Xs.lastSync)
                end = ZCRCW;
            else if (Xs.rxBufLen != 0 && room <= 0)
                end = ZCRCW;
            else if (Xs.txPos + n >= askAckAt && (Xs.rxBufLen == 0 || Xs.rxBufLen > FirstWindow))
                end = ZCRCQ;
            else
                end = ZCRCG;

            XferShowProgress(Xs.txPos);
            SendSubpacket(TxBuffer, static_cast<size_t>(n), end);
            Xs.txPos += n;
            Xs.bytesSent += n;
            if (end == ZCRCQ) {
                // The answer comes sooner when the request is on the line at once.
                LineFlushOutput();
                askAckAt = Xs.txPos + window.size / 4;
            }

            if (end == ZCRCW || XferInterruptRequested.exchange(0)) {
                toWait = true;
                break;
            }

            bool resynced = false;
            while (LineReceivedCount() > 0) {
                int c = GetByteTx(20);
                if (c == CAN || c == ZPAD) {
                    r = Resync(true);
                    if (r == ZACK)
                        continue;
                    SendSubpacket(nothing, 0, ZCRCE);
                    resynced = true;
                    break;
                }
                if (IsXoff(c))
                    GetByteTx(100);
                ++junk;
            }
            if (resynced)
                break;

            if (n >= Xs.txBlockLen) {
                r = WaitForWindow(end == ZCRCQ);
                if (r == 0)
                    continue;
                SendSubpacket(nothing, 0, ZCRCE);
                break;
            }

            // End of file.
            for (;;) {
                SendBinary(ZEOF, Xs.txPos);
                r = Resync(false);
                if (r != ZACK)
                    break;
            }
            if (r == ZRPOS)
                break;
            if (r == ZRINIT || r == ZSKIP)
                return FILE_DONE;
            CloseInput();
            return FILE_FAILED;
        }
        if (toWait) {
            junk = 0;
            r = Resync(false);
        }
        // Act on the resynchronisation.
        for (;;) {
            if (r == ZRINIT || r == ZSKIP)
                return FILE_DONE;
            if (r != ZACK && r != ZRPOS) {
                CloseInput();
                return FILE_FAILED;
            }
            int next = SkipWaiting();
            if (next == 0)
                break;
            r = next;
        }
    }
}
}

int ZmodemOfferFile(int infoLength)
{
    uint8_t rh[4];
    bool heard = false;
    for (;;) {
        SendBinaryHeader(ZFILE, zeroHeader);
        SendSubpacket(TxBuffer, static_cast<size_t>(infoLength), ZCRCW);
        for (bool readAgain = true; readAgain;) {
            readAgain = false;
            const int header = ReceiveHeader(rh);
            // Silence from the start to the first file's time-out: nobody is there to receive.
            if (header == ZTIMEOUT && !heard && Xs.filesOpened <= 1 && Xs.bytesSent <= 0) {
                Xs.noReceiver = true;
                XferReportError("No receiver answered");
            }
            heard = heard || header != ZTIMEOUT;
            switch (header) {
            case ZRINIT: {
                // The receiver says how much it can take before it must answer: 0 means it
                // takes a whole stream, and the sender then never stops to wait for it.
                Xs.rxBufLen = rh[ZP0] + 256 * rh[ZP1];
                int c;
                while ((c = GetByteTx(50)) > 0) {
                    if (c == ZPAD) {
                        readAgain = true;
                        break;
                    }
                }
                // The receiver's answer to the offer (ZRPOS) arriving in one piece while we
                // waited reads as a burst; offering again would only have it asked twice, and
                // what we sent in between sent again.
                if (c == ZERROR) {
                    LineUnread();
                    size_t count = 0;
                    const uint8_t *next = LineBuffered(count);
                    readAgain = count > 0 && (next[0] == ZPAD || next[0] == (ZPAD | 0x80));
                }
                break;
            }
            case ZSKIP:
                CloseInput();
                return 0;
            case ZRPOS:
                Xs.txPos = Xs.bytesSent = Xs.rxPos;
                Xs.lastSync = Xs.rxPos - 1;
                std::fseek(Xs.inFile, Xs.rxPos, SEEK_SET);
                Xs.noReread = false;
                return SendData();
            case ZCAN:
            case ZTIMEOUT:
            case ZCARRIER:
            case ZABORT:
            case ZFIN:
                CloseInput();
                return -1;
            default:
                break;
            }
        }
    }
}

int ZmodemCapabilityExchange()
{
    uint8_t rh[4];
    int i = 0;
    for (;; ++i) {
        if (i >= 10)
            return -1;
        int r = ReceiveHeader(rh);
        if (r == ZRINIT)
            break;
        switch (r) {
        case ZRQINIT:
            if (rh[ZF0] != 18)
                SendHexHeader(ZNAK, zeroHeader);
            break;
        case ZCHALLENGE: {
            uint8_t h[4];
            std::memcpy(h, rh, 4);
            SendHexHeader(ZACK, h);
            break;
        }
        case ZCOMMAND:
            SendHexHeader(ZRQINIT, zeroHeader);
            break;
        case ZCAN:
        case ZTIMEOUT:
            return -1;
        default:
            SendHexHeader(ZNAK, zeroHeader);
            break;
        }
    }
    Xs.rxFlags = rh[ZF0];
    Xs.escapeAll = (Xs.rxFlags & ESCCTL) != 0;
    Xs.rxBufLen = rh[ZP0] + 256 * rh[ZP1];
    Xs.crc32InUse = Xs.crc32Wanted && (Xs.rxFlags & CANFC32) != 0;

    static const uint8_t attention[3] = {0x03, 0xDE, 0x00};
    for (int t = 0; t < 20; ++t) {
        uint8_t h[4] = {0, 0, 0, 0};
        if (Xs.escapeAll)
            h[ZF0] |= ESCCTL;
        if (Xs.escapeAll)
            SendHexHeader(ZSINIT, h);
        else
            SendBinaryHeader(ZSINIT, h);
        SendSubpacket(attention, sizeof attention, ZCRCW);
        int r = ReceiveHeader(rh);
        if (r == ZACK)
            return 0;
        if (r == ZCAN)
            return -1;
    }
    return -1;
}

namespace {
// One file of the list: 0 sent, skipped or passed over; -1 the transfer failed.
int SendOneFile(const std::string &path)
{
    XferBegin(XFER_SENDING);
    size_t cut = path.find_last_of('/');
    std::string shortName = cut == std::string::npos ? path : path.substr(cut + 1);
    XferShowName(shortName.c_str());

    // Read only: a file being sent is never changed.
    Xs.inFile = std::fopen(path.c_str(), "rb");
    if (!Xs.inFile) {
        XferShowStatus("Can't open file");
        SleepMs(1000);
        ++Xs.filesFailed;
        return 0;
    }
    std::setvbuf(Xs.inFile, nullptr, _IOFBF, FileBufferSize);
    Xs.lastBlockLen = -1;
    Xs.noReread = false;
    struct stat st{};
    fstat(fileno(Xs.inFile), &st);
    XferShowSize(static_cast<long>(st.st_size));
    if (!S_ISREG(st.st_mode)) {
        CloseInput();
        return 0;
    }
    ++Xs.filesOpened;
    if (Xs.noPathname)
        return XmodemSendFile();

    std::memset(TxBuffer, 0, sizeof TxBuffer);
    int n = std::snprintf(reinterpret_cast<char *>(TxBuffer), sizeof TxBuffer - 2, "%s", shortName.c_str());
    n = std::min(n, static_cast<int>(sizeof TxBuffer) - 40);
    TxBuffer[n++] = 0;
    n += std::snprintf(reinterpret_cast<char *>(TxBuffer) + n, sizeof TxBuffer - static_cast<size_t>(n),
                       "%lu %lo %o", static_cast<unsigned long>(st.st_size),
                       static_cast<unsigned long>(st.st_mtime), 0600u);
    TxBuffer[n++] = 0;

    int r = Xs.zmodemActive ? ZmodemOfferFile(n) : YmodemSendFile(shortName.c_str(), n);
    CloseInput();
    return r;
}

void SenderEndExchange()
{
    uint8_t rh[4];
    for (;;) {
        SendHexHeader(ZFIN, zeroHeader);
        int r = ReceiveHeader(rh);
        if (r == ZFIN) {
            LineSendByte('O');
            LineSendByte('O');
            LineFlushOutput();
            DrainInput();
            return;
        }
        if (r == ZCAN || r == ZTIMEOUT || r == ZCARRIER)
            return;
    }
}

int SendFileList(const char *list)
{
    Xs.bytesSent = -1;
    for (const std::string &name : SplitSendList(list)) {
        if (SendOneFile(name) < 0)
            return -1;
    }
    if (Xs.filesOpened > 0) {
        if (Xs.zmodemActive)
            SenderEndExchange();
        else if (Xs.batch)
            YmodemEndBatch();
        return 0;
    }
    SendCancel();
    XferShowStatus("Can't open files!");
    return -1;
}
}

int XferSendAnswerTenths = 600;

int EngineSend(int type, const char *list)
{
    XferResetState();
    Xs.zmodemActive = true;
    Xs.rxBlockLen = Xs.txBlockLen = 128;
    Xs.rxBufLen = 10240;
    Xs.crc32Wanted = Xs.crc32InUse = true;

    EngineSession session(false);
    switch (type) {
    case XFER_ZMODEM:
        Xs.batch = true;
        Xs.rxBlockLen = Xs.txBlockLen = 1024;
        session.SetTransferFraming();
        break;
    case XFER_XMODEM_CHECKSUM:
    case XFER_XMODEM_CRC:
    case XFER_XMODEM_1K:
        Xs.zmodemDisabled = true;
        Xs.zmodemActive = false;
        Xs.noPathname = true;
        Xs.rxBlockLen = Xs.txBlockLen = type == XFER_XMODEM_1K ? 1024 : 128;
        Xs.crcFlag = type != XFER_XMODEM_CHECKSUM;
        break;
    default:
        Xs.batch = true;
        Xs.zmodemDisabled = true;
        Xs.zmodemActive = false;
        Xs.rxBlockLen = Xs.txBlockLen = 1024;
        Xs.crcFlag = true;
        Xs.crc32Wanted = Xs.crc32InUse = false;
        Xs.streaming = type == XFER_YMODEM_G;
        break;
    }
    Xs.protocol = type;
    Xs.rxTimeout = XferSendAnswerTenths;
    ackRate = AckRate{};

    if (type == XFER_ZMODEM)
        SendHexHeader(ZRQINIT, zeroHeader);

    int result = SendFileList(list) < 0 ? 128 : 0;
    CloseInput();
    if (result == 128)
        SendCancel();
    session.RestoreFraming();
    if (result == 128)
        return 128;
    return Xs.filesFailed > 0 ? 1 : 0;
}
