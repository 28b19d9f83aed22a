// EngineReceive and the ZMODEM receiver.
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "services/usage_log.h"
#include "transfer/block_protocols.h"
#include "transfer/crc.h"
#include "transfer/engine.h"
#include "transfer/engine_common.h"
#include "transfer/line_io.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"
#include "transfer/zframe.h"

namespace {
uint8_t zeroHeader[4];

void SendHex(int type, long pos)
{
    uint8_t h[4];
    StoreHeaderPos(h, pos);
    SendHexHeader(type, h);
}

// How long the sender's "OO" is awaited after our ZFIN.
constexpr int EndAnswerMs = 500;

// The receiver's end exchange: ZFIN until the sender's "OO". A sender that has sent ZFIN is
// done, and its "OO" need not reach us: a sender may flush the line as it exits, and on a pty
// that takes back what is still in transit. So silence after our ZFIN ends the exchange
// instead of holding the batch open; only an answer that is not "OO" (a sender that missed
// our ZFIN and sent its own again) earns another ZFIN.
void ReceiverEndExchange()
{
    for (int i = 0; i < 3; ++i) {
        LineFlushPort();
        SendHexHeader(ZFIN, zeroHeader);
        int c = GetByteWithin(EndAnswerMs);
        if (c == ZCARRIER || c == ZTIMEOUT)
            return;
        if (c == 'O') {
            GetByteWithin(EndAnswerMs);
            return;
        }
    }
}

int Startup()
{
    if (Xs.zmodemDisabled)
        return 0;
    int tries = Xs.zmodemActive ? 15 : 5;
    uint8_t rh[4];
    for (int t = 0; t < tries; ++t) {
        std::memset(Xs.txHdr, 0, 4);
        Xs.txHdr[ZF0] = Xs.escapeAll ? (CANFDX | CANOVIO | CANFC32 | ESCCTL) : (CANFDX | CANOVIO | CANFC32);
        SendHexHeader(Xs.answerType, Xs.txHdr);
        if (Xs.answerType == ZSKIP)
            Xs.answerType = ZRINIT;
        for (bool again = true; again;) {
            again = false;
            int r;
            switch (ReceiveHeader(rh)) {
            case ZFILE:
                LineKeepRawModes();
                Xs.conversion = rh[ZF0];
                Xs.management = rh[ZF1];
                Xs.transport = rh[ZF2];
                Xs.answerType = ZRINIT;
                r = ReceiveSubpacket(RxBuffer, 1024);
                if (r == GOTCRCW)
                    return ZFILE;
                SendHexHeader(ZNAK, Xs.txHdr);
                again = true;
                break;
            case ZSINIT: {
                Xs.escapeAll = (rh[ZF0] & ESCCTL) != 0;
                uint8_t attn[ATTN_SIZE + 2];
                r = ReceiveSubpacket(attn, ATTN_SIZE - 1);
                if (r == GOTCRCW) {
                    int n = std::min(Xs.rxCount, ATTN_SIZE - 1);
                    std::memcpy(Xs.attention, attn, static_cast<size_t>(n));
                    Xs.attention[n] = '\0';
                    SendHexHeader(ZACK, Xs.txHdr);
                } else {
                    SendHexHeader(ZNAK, Xs.txHdr);
                }
                again = true;
                break;
            }
            case ZFREECNT:
                SendHex(ZACK, 0xFFFFFFFFL);
                again = true;
                break;
            case ZCOMMAND:
                r = ReceiveSubpacket(RxBuffer, 1024);
                if (r != GOTCRCW) {
                    SendHexHeader(ZNAK, Xs.txHdr);
                    again = true;
                    break;
                }
                // Commands from the remote side are never run.
                LineFlushPort();
                for (int i = 0; i < 20; ++i) {
                    SendHexHeader(ZCOMPL, zeroHeader);
                    if (ReceiveHeader(rh) == ZFIN)
                        break;
                }
                ReceiverEndExchange();
                return ZCOMPL;
            case ZCOMPL:
                again = true;
                break;
            case ZFIN:
                ReceiverEndExchange();
                return ZCOMPL;
            case ZCAN:
                return ZERROR;
            default:
                break;
            }
        }
    }
    return 0;
}

// After a ZRPOS the sender goes on streaming until it reads it, and may still answer ZRPOS
// sent before: for this long, data, broken headers and ZDATA at another position are what is
// still in flight, skipped while the search goes on, not reasons to ask again. A ZRPOS that got
// lost is repeated once it is over.
constexpr int ResyncMs = 500;

// A sender that answered a ZRPOS whose ZDATA header arrived damaged may wait for an ACK we cannot
// know it wants: a line that falls silent while we wait for a header is asked again soon, the
// first few times in a row, before the full time-out applies.
constexpr int QuickSilenceTenths = 10;
constexpr int QuickSilences = 3;

// A broken header right after a ZRPOS is most often the sender's answer, damaged: the sender
// then waits for the acknowledgement of the one subpacket it sent behind it (ZCRCW). Once the
// line has fallen silent for this long after that, it is asked again.
constexpr int DamagedAnswerSilenceMs = 500;

bool UseRetry()
{
    return --Xs.retries >= 0;
}

int Fail(const char *why)
{
    if (why)
        XferReportError(why);
    return ZERROR;
}

// How long and how often a sender is asked for the CRC of its file's start (ZCRC).
constexpr int PrefixCrcTenths = 50;
constexpr int PrefixCrcTries = 2;

// The sender's CRC-32 of its file's first n bytes, asked with ZCRC; -1 when it answers with
// something else (a sender that cannot, and sends its ZFILE again) or not at all.
long long SenderPrefixCrc(long n)
{
    const int fullTimeout = Xs.rxTimeout;
    Xs.rxTimeout = std::min(fullTimeout, PrefixCrcTenths);
    long long crc = -1;
    uint8_t rh[4], ignored[RX_BUFFER_SIZE + 1];
    for (int t = 0; t < PrefixCrcTries && crc < 0; ++t) {
        SendHex(ZCRC, n);
        int h = ZERROR;
        for (int garbage = 0; h == ZERROR && garbage < 5; ++garbage)
            h = ReceiveHeader(rh);
        if (h == ZCRC) {
            crc = HeaderPos(rh) & 0xFFFFFFFFL;
        } else if (h != ZTIMEOUT && h != ZERROR) {
            if (h == ZFILE)
                ReceiveSubpacket(ignored, 1024);
            break;
        }
    }
    Xs.rxTimeout = fullTimeout;
    return crc;
}

// How much of the file already here to keep when the sender offers to resume: all of it when
// the sender's CRC of as many bytes matches (or when it cannot tell us one: the size is all we
// can check), all but its last byte when the CRC matches that (senders that count one byte
// short), else nothing: the file then arrives under a new name.
long KeepOfExistingFile(int fd, long have)
{
    const long long theirs = SenderPrefixCrc(have);
    if (theirs < 0)
        return have;
    uint32_t crc = 0xFFFFFFFF, shortCrc = crc;
    uint8_t buf[64 * 1024];
    for (long at = 0; at < have;) {
        ssize_t got = pread(fd, buf, static_cast<size_t>(std::min<long>(sizeof buf, have - at)), at);
        if (got <= 0)
            return -1;
        for (ssize_t i = 0; i < got; ++i, ++at) {
            if (at == have - 1)
                shortCrc = crc;
            crc = Crc32Update(crc, buf[i]);
        }
    }
    if (~crc == theirs)
        return have;
    return ~shortCrc == theirs ? have - 1 : -1;
}

int ReceiveOneFile()
{
    Xs.eofSeen = false;
    RxBuffer[std::min(Xs.rxCount, RX_BUFFER_SIZE)] = 0;
    if (OpenReceivedFile(RxBuffer, Xs.rxCount, KeepOfExistingFile) != 0) {
        Xs.answerType = ZSKIP;
        return ZSKIP;
    }
    Xs.retries = 20;
    long pos = ReceivedFileStart();
    long long rposSentMs = 0;
    bool rposAnswered = false;  // a ZDATA at the asked position has come since the last ZRPOS
    bool damagedAnswer = false;  // a broken header has come since, and no answer
    int quickLeft = QuickSilences;
    uint8_t rh[4];
    auto resyncing = [&] { return LineClockMs() - rposSentMs < ResyncMs; };
    enum { SEND_RPOS, READ_HEADER, READ_DATA } step = SEND_RPOS;
    for (;;) {
        switch (step) {
        case SEND_RPOS:
            SendHex(ZRPOS, pos);
            rposSentMs = LineClockMs();
            rposAnswered = false;
            damagedAnswer = false;
            step = READ_HEADER;
            break;
        case READ_HEADER: {
            const int fullTimeout = Xs.rxTimeout;
            if (quickLeft > 0)
                Xs.rxTimeout = std::min(fullTimeout, QuickSilenceTenths);
            if (quickLeft > 0 && damagedAnswer)
                Xs.shortWaitMs = DamagedAnswerSilenceMs;
            const int header = ReceiveHeader(rh);
            Xs.rxTimeout = fullTimeout;
            Xs.shortWaitMs = 0;
            if (header == ZTIMEOUT && quickLeft > 0)
                --quickLeft;
            switch (header) {
            case ZNAK:
                if (!UseRetry())
                    return Fail("zgethdr error");
                ReceiveSubpacket(RxBuffer, 1024);
                step = SEND_RPOS;
                break;
            case ZTIMEOUT:
                // A silent line has no subpacket to wait for: ask again at once.
                if (!UseRetry())
                    return Fail("zgethdr error");
                step = SEND_RPOS;
                break;
            case ZFILE:
                ReceiveSubpacket(RxBuffer, 1024);
                step = SEND_RPOS;
                break;
            case ZERROR:
                // The end of a subpacket the sender waits behind (ZCRCW) among what was
                // skipped: its answer to our ZRPOS arrived broken, and it waits for us now.
                if (resyncing() && !rposAnswered && Xs.skippedZcrcw) {
                    if (!UseRetry())
                        return Fail("zgethdr error");
                    step = SEND_RPOS;
                    break;
                }
                if (resyncing()) {
                    damagedAnswer = damagedAnswer || !rposAnswered;
                    break;
                }
                if (!UseRetry())
                    return Fail("zgethdr error");
                SendAttention(Xs.attention);
                step = SEND_RPOS;
                break;
            case ZEOF:
                // An end at another place is left for the stream that answers a ZRPOS still
                // on its way; once the sender has answered, the end can only mean that data
                // after a damaged header is missing, and waiting would only cost the time-out.
                if (Xs.rxPos != pos) {
                    if (resyncing() && !rposAnswered)
                        break;
                    if (!UseRetry())
                        return Fail("zgethdr error");
                    step = SEND_RPOS;
                    break;
                }
                if (CloseReceivedFile() != 0) {
                    Xs.answerType = ZFERR;
                    return ZERROR;
                }
                return ZEOF;
            case ZDATA:
                LineKeepRawModes();
                // Before the answer to our ZRPOS, ZDATA elsewhere is still in flight; after
                // it, it answers a ZRPOS asked twice, and waiting would skip the whole stream.
                if (Xs.rxPos != pos && resyncing() && !rposAnswered)
                    break;
                if (Xs.rxPos != pos) {
                    if (!UseRetry())
                        return Fail(nullptr);
                    SendAttention(Xs.attention);
                    step = SEND_RPOS;
                } else {
                    rposAnswered = true;
                    step = READ_DATA;
                }
                break;
            default:
                return Fail("zgethdr error");
            }
            break;
        }
        case READ_DATA: {
            XferShowProgress(pos);
            int r = ReceiveSubpacket(RxBuffer, 1024);
            switch (r) {
            case GOTCRCW:
            case GOTCRCQ:
            case GOTCRCG:
            case GOTCRCE:
                Xs.retries = 20;
                quickLeft = QuickSilences;
                WriteReceivedData(RxBuffer, Xs.rxCount);
                pos += Xs.rxCount;
                if (r == GOTCRCW) {
                    SendHex(ZACK, pos);
                    LineSendByte(XON);
                    LineFlushOutput();
                    step = READ_HEADER;
                } else if (r == GOTCRCQ) {
                    SendHex(ZACK, pos);
                } else if (r == GOTCRCE) {
                    step = READ_HEADER;
                }
                break;
            case ZCAN:
                return ZERROR;
            case ZTIMEOUT:
                if (!UseRetry())
                    return ZERROR;
                step = SEND_RPOS;
                break;
            case ZERROR:
                if (!UseRetry())
                    return ZERROR;
                SendAttention(Xs.attention);
                step = SEND_RPOS;
                break;
            default:
                step = SEND_RPOS;
                break;
            }
            break;
        }
        }
    }
}

bool FileLoop()
{
    for (;;) {
        int r = ReceiveOneFile();
        if (r != ZEOF && r != ZSKIP)
            return false;
        int s = Startup();
        if (s == ZCOMPL)
            return true;
        if (s != ZFILE)
            return false;
    }
}
}

int EngineReceive(int type, const char *list)
{
    XferResetState();
    Xs.zmodemActive = true;
    Xs.lowerCaseNames = true;
    ReceiveWindow = 1400;
    Xs.answerType = ZRINIT;
    Xs.crc32Wanted = Xs.crc32InUse = true;

    EngineSession session(true);
    switch (type) {
    case XFER_ZMODEM:
        Xs.batch = true;
        Xs.crcFlag = false;
        session.SetTransferFraming();
        break;
    case XFER_XMODEM_CHECKSUM:
    case XFER_XMODEM_CRC:
    case XFER_XMODEM_1K:
        Xs.zmodemDisabled = true;
        Xs.zmodemActive = false;
        Xs.rxBlockLen = type == XFER_XMODEM_1K ? 1024 : 128;
        Xs.crcFlag = type != XFER_XMODEM_CHECKSUM;
        break;
    default:
        Xs.batch = true;
        Xs.zmodemDisabled = true;
        Xs.zmodemActive = false;
        Xs.rxBlockLen = 1024;
        Xs.crcFlag = true;
        Xs.streaming = type == XFER_YMODEM_G;
        break;
    }
    Xs.protocol = type;
    Xs.rxTimeout = 100;

    bool ok;
    if (Xs.batch) {
        int r = Startup();
        if (r == ZCOMPL)
            ok = true;
        else if (r == ZFILE)
            ok = FileLoop();
        else if (r == 0)
            ok = YmodemBatchReceive() == 0;
        else
            ok = false;
    } else {
        ok = XmodemReceiveFile(list) == 0;
    }
    if (Xs.outFile) {
        // A failed receive keeps what arrived.
        std::fclose(Xs.outFile);
        Xs.outFile = nullptr;
    }
    if (!ok) {
        SendCancel();
        LineFlushPort();
    }
    session.RestoreFraming();
    if (!Xs.zmodemActive) {
        SendCancel();
        LineFlushPort();
    }
    return ok ? 0 : 128;
}
