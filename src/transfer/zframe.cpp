/*
 * ZMODEM framing: hex and binary headers and data subpackets are sent ZDLE-escaped, then read back
 * and checked. Every byte sent passes through EscapeBlock, which keeps the last byte sent in
 * Xs.lastSent so the '@'-then-CR rule holds across calls. ReceiveHeader finds and reads headers
 * through ReadBinaryHeader or ReadHexHeader, built on ReadDecoded and ReadSevenBit;
 * ReceiveSubpacket pairs the DecodeRun fast path with ReadDecoded. A header sets the check its
 * subpackets use: Xs.txCrc32 when sending, Xs.rxFormat when receiving, so subpackets must follow
 * their header.
 */
#include "transfer/zframe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "transfer/crc.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
// VR_XFER_TRACE=1 in the environment writes every header to stderr.
void Trace(const char *what, int type, const uint8_t hdr[4])
{
    // The environment is read once, on the first call, through the static local.
    static const bool on = std::getenv("VR_XFER_TRACE") != nullptr;
    if (!on)
        return;
    using namespace std::chrono;
    // Milliseconds modulo 100000 print as seconds within a 100-second wrap: 123456 ms becomes
    // 23456, shown as "23.456".
    long ms = static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 100000);
    std::fprintf(stderr, "%5ld.%03ld [%d] %s %s %ld\n", ms / 1000, ms % 1000, static_cast<int>(getpid()), what,
                 FrameName(type), hdr ? HeaderPos(hdr) : 0L);
}

// PLAIN bytes go out as they are, ESCAPE bytes always after a ZDLE, AT_RULE bytes (CR with or
// without the high bit) only after an '@'.
enum : uint8_t { PLAIN = 0, ESCAPE = 1, AT_RULE = 2 };

// Built once at static initialisation: normal for ordinary escaping, all for Xs.escapeAll.
struct EscapeTables {
    uint8_t normal[256];
    uint8_t all[256];
    EscapeTables()
    {
        for (int b = 0; b < 256; ++b) {
            uint8_t kind = PLAIN;
            switch (b) {
            case ZDLE: case 0x10: case 0x11: case 0x13: case 0x90: case 0x91: case 0x93:
                kind = ESCAPE;
                break;
            case 0x0D: case 0x8D:
                kind = AT_RULE;
                break;
            }
            normal[b] = kind;
            // In all, every byte with bits 0x60 clear is escaped as well: 0x01 is ESCAPE there and
            // PLAIN in normal, and CR becomes ESCAPE because 0x0D & 0x60 is 0, so AT_RULE only
            // remains in normal.
            all[b] = (kind == ESCAPE || (b & 0x60) == 0) ? uint8_t(ESCAPE) : kind;
        }
    }
};
const EscapeTables escapeTables;

const char hexDigits[] = "0123456789abcdef";

void SendHex(uint8_t b)
{
    // The digits go through SendEscaped so that Xs.lastSent follows them.
    SendEscaped(static_cast<uint8_t>(hexDigits[b >> 4]));
    SendEscaped(static_cast<uint8_t>(hexDigits[b & 0x0F]));
}

// Only lowercase digits are accepted; anything else makes ReadHexByte return ZERROR.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int ReadHexByte()
{
    // Negative line results such as a time-out pass straight up; digits are read with parity
    // stripped.
    int c = ReadSevenBit();
    if (c < 0)
        return c;
    int hi = HexValue(c);
    c = ReadSevenBit();
    if (c < 0)
        return c;
    int lo = HexValue(c);
    if (hi < 0 || lo < 0)
        return ZERROR;
    return (hi << 4) | lo;
}

bool IsControl(int c) { return (c & 0x60) == 0; }

int ReadBinaryHeader(uint8_t hdr[4], bool crc32)
{
    int c = ReadDecoded();
    // Any value outside 0..255 (a line failure, ZERROR, GOTCAN or a frame-end code) ends the
    // header with that value.
    if (c & ~0xFF)
        return c;
    int type = c;
    // Both checks run side by side over type, four bytes and the received check, so the choice is
    // made at the end: a good CRC-16 ends at 0, a good CRC-32 at CRC32_RESIDUE.
    uint16_t crc16 = Crc16Update(0, static_cast<uint8_t>(c));
    uint32_t crc32v = Crc32Update(0xFFFFFFFF, static_cast<uint8_t>(c));
    for (int i = 0; i < 4; ++i) {
        c = ReadDecoded();
        if (c & ~0xFF)
            return c;
        hdr[i] = static_cast<uint8_t>(c);
        crc16 = Crc16Update(crc16, hdr[i]);
        crc32v = Crc32Update(crc32v, hdr[i]);
    }
    for (int i = 0; i < (crc32 ? 4 : 2); ++i) {
        c = ReadDecoded();
        if (c & ~0xFF)
            return c;
        crc16 = Crc16Update(crc16, static_cast<uint8_t>(c));
        crc32v = Crc32Update(crc32v, static_cast<uint8_t>(c));
    }
    if (crc32 ? crc32v != CRC32_RESIDUE : crc16 != 0) {
        XferReportError("Bad header CRC");
        return ZERROR;
    }
    return type;
}

int ReadHexHeader(uint8_t hdr[4])
{
    // Type, four bytes and a CRC-16, each byte as two hex digits; hex headers never carry CRC-32.
    int c = ReadHexByte();
    if (c < 0)
        return c;
    int type = c;
    uint16_t crc = Crc16Update(0, static_cast<uint8_t>(c));
    for (int i = 0; i < 4; ++i) {
        c = ReadHexByte();
        if (c < 0)
            return c;
        hdr[i] = static_cast<uint8_t>(c);
        crc = Crc16Update(crc, hdr[i]);
    }
    for (int i = 0; i < 2; ++i) {
        c = ReadHexByte();
        if (c < 0)
            return c;
        crc = Crc16Update(crc, static_cast<uint8_t>(c));
    }
    if (crc != 0) {
        XferReportError("Bad header CRC");
        return ZERROR;
    }
    // The CR LF behind a hex header.
    c = GetByteRx(1);
    // The CR may have its high bit set; the LF is read only behind a CR, each waiting at most a
    // tenth of a second.
    if (c == 0x0D || c == 0x8D)
        GetByteRx(1);
    return type;
}
}

// The input discarded behind a header is what came before it: drop it before the header
// leaves, so that a quick answer to the header is never thrown away with it.
void DiscardStaleInput()
{
    DrainInput();
    LineFlushOutput();
}

// The one escape loop of every header and data subpacket sent: escapes n bytes into dst
// (room for 2 * n).
size_t EscapeBlock(uint8_t *dst, const uint8_t *src, size_t n)
{
    // last starts at the byte the previous call sent, so a CR at the front of this block still
    // sees an '@' that ended the one before.
    const uint8_t *table = Xs.escapeAll ? escapeTables.all : escapeTables.normal;
    uint8_t last = static_cast<uint8_t>(Xs.lastSent);
    uint8_t *out = dst;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = src[i];
        uint8_t kind = table[b];
        // Escaped bytes go out as ZDLE and b ^ 0x40, for example 0x11 as ZDLE 0x51; so "@" then CR
        // sends '@', ZDLE, 0x4D. Output is at most 2 * n.
        if (kind == PLAIN || (kind == AT_RULE && (last & 0x7F) != '@')) {
            *out++ = b;
            last = b;
        } else {
            *out++ = ZDLE;
            last = b ^ 0x40;
            *out++ = last;
        }
    }
    // Saved for the next call's '@' test.
    Xs.lastSent = last;
    return static_cast<size_t>(out - dst);
}

void SendEscaped(uint8_t b)
{
    uint8_t buf[2];
    // Two bytes suffice: one byte escapes to at most two.
    size_t n = EscapeBlock(buf, &b, 1);
    LineSendBlock(buf, n);
}

void SendHexHeader(int type, const uint8_t hdr[4])
{
    Trace("send hex", type, hdr);
    // The start bytes go out raw, so Xs.lastSent does not see them.
    static const uint8_t start[4] = {ZPAD, ZPAD, ZDLE, ZHEX};
    LineSendBlock(start, sizeof start);
    uint16_t crc = Crc16Update(0, static_cast<uint8_t>(type));
    SendHex(static_cast<uint8_t>(type));
    for (int i = 0; i < 4; ++i) {
        SendHex(hdr[i]);
        crc = Crc16Update(crc, hdr[i]);
    }
    SendHex(static_cast<uint8_t>(crc >> 8));
    SendHex(static_cast<uint8_t>(crc & 0xFF));
    LineSendByte(CR);
    LineSendByte(LF);
    // Every hex header but ZFIN and ZACK is followed by XON.
    if (type != ZFIN && type != ZACK)
        LineSendByte(XON);
    // Subpackets after a hex header use CRC-16.
    Xs.txCrc32 = false;
    // What came in before a ZRPOS or a ZACK may be the sender's answer to an earlier one (a
    // ZDATA header, data streamed on behind a ZCRCQ), and before a ZRINIT the offer that
    // answers the one before it (a sender's ZRQINIT and ZFILE often arrive just apart): the
    // header search skips what is stale.
    if (type == ZRPOS || type == ZACK || type == ZRINIT)
        LineFlushOutput();
    else
        DiscardStaleInput();
}

void SendBinaryHeader(int type, const uint8_t hdr[4])
{
    Trace("send bin", type, hdr);
    // The choice is stored in Xs.txCrc32 at the end, so the subpackets that follow use the same
    // check.
    bool crc32 = Xs.crc32InUse;
    uint8_t start[3] = {ZPAD, ZDLE, crc32 ? ZBIN32 : ZBIN};
    LineSendBlock(start, sizeof start);
    uint8_t raw[4 + 1 + 4];
    raw[0] = static_cast<uint8_t>(type);
    for (int i = 0; i < 4; ++i)
        raw[1 + i] = hdr[i];
    size_t n = 5;
    if (crc32) {
        // The complement of Crc32 goes out least significant byte first; the CRC-16 goes most
        // significant byte first.
        uint32_t crc = ~Crc32(raw, 5);
        for (int i = 0; i < 4; ++i)
            raw[n++] = static_cast<uint8_t>(crc >> (8 * i));
    } else {
        uint16_t crc = Crc16(raw, 5);
        raw[n++] = static_cast<uint8_t>(crc >> 8);
        raw[n++] = static_cast<uint8_t>(crc);
    }
    for (size_t i = 0; i < n; ++i)
        SendEscaped(raw[i]);
    Xs.txCrc32 = crc32;
    // Input that came in before a ZDATA header is kept.
    if (type != ZDATA)
        DiscardStaleInput();
}

void SendSubpacket(const uint8_t *data, size_t n, uint8_t end)
{
    // The check over the whole block at once; the block is escaped straight into the line's
    // output buffer, so the frame leaves in one write, uncopied.
    uint32_t check = Xs.txCrc32 ? Crc32(data, n) : Crc16(data, n);
    // Room for the worst case of two bytes each; only the escaped length is committed.
    uint8_t *out = LineOutputSpace(2 * n);
    LineOutputCommit(EscapeBlock(out, data, n));
    uint8_t tail[2] = {ZDLE, end};
    LineSendBlock(tail, 2);
    // The tail bypasses EscapeBlock, so lastSent is set by hand for the '@' test on the check
    // bytes.
    Xs.lastSent = end;
    if (Xs.txCrc32) {
        uint32_t crc = ~Crc32Update(check, end);
        for (int i = 0; i < 4; ++i)
            SendEscaped(static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        uint16_t crc = Crc16Update(static_cast<uint16_t>(check), end);
        SendEscaped(static_cast<uint8_t>(crc >> 8));
        SendEscaped(static_cast<uint8_t>(crc));
    }
    // Only a ZCRCW end is followed by XON and the discard of stale input.
    if (end == ZCRCW) {
        LineSendByte(XON);
        DiscardStaleInput();
    }
}

// Returns a data byte 0..255, a negative line result, GOTCAN, GOTOR plus a frame-end code, or
// ZERROR; unescaped XON/XOFF bytes, and under escapeAll every unescaped control byte, are skipped.
int ReadDecoded()
{
    int c;
    for (;;) {
        c = GetByteRx(Xs.rxTimeout);
        if (c < 0)
            return c;
        if (c == ZDLE)
            break;
        if (c == 0x11 || c == 0x13 || c == 0x91 || c == 0x93)
            continue;
        if (Xs.escapeAll && IsControl(c))
            continue;
        return c;
    }
    for (;;) {
        c = GetByteRx(Xs.rxTimeout);
        if (c < 0)
            return c;
        // Up to three more CANs are read: ZDLE and four CANs give GOTCAN, while fewer CANs and
        // then another byte decode that byte.
        for (int more = 0; c == CAN && more < 3; ++more) {
            c = GetByteRx(Xs.rxTimeout);
            if (c < 0)
                return c;
        }
        switch (c) {
        case CAN:
            return GOTCAN;
        case ZCRCE: case ZCRCG: case ZCRCQ: case ZCRCW:
            return GOTOR + c;
        case ZRUB0:
            return 0x7F;
        case ZRUB1:
            return 0xFF;
        case 0x11: case 0x13: case 0x91: case 0x93:
            continue;
        default:
            if (Xs.escapeAll && IsControl(c))
                continue;
            // 0x51 decodes to 0x11; a byte outside the 0x40 class is a bad escape.
            if ((c & 0x60) == 0x40)
                return c ^ 0x40;
            XferReportError("Bad esc sequence");
            return ZERROR;
        }
    }
}

int ReadSevenBit()
{
    for (;;) {
        int c = GetByteRx(Xs.rxTimeout);
        if (c < 0)
            return c;
        // Parity is stripped first; CR, LF and CAN are returned even though they are control
        // characters.
        c &= 0x7F;
        if (c == CR || c == LF || c == CAN)
            return c;
        if (c == XON || c == XOFF)
            continue;
        if (Xs.escapeAll && IsControl(c))
            continue;
        return c;
    }
}

int ReceiveHeader(uint8_t hdr[4])
{
    // Up to ReceiveWindow + 38400 stray characters are allowed before a header; each one also
    // restores the five-cancel count.
    long garbage = ReceiveWindow + 38400L;
    int cancels = 5;
    int c = 0;
    int result;

    // Counts one garbage character; false when the allowance is used up.
    auto garbageOk = [&]() {
        if (--garbage == 0) {
            XferReportError("Too much garbage");
            return false;
        }
        cancels = 5;
        return true;
    };

    Xs.skippedZcrcw = false;
    enum { SEARCH, GOT_CAN, GOT_PAD, GOT_ZDLE } step = SEARCH;
    for (;;) {
        switch (step) {
        case SEARCH:
            c = GetByteRx(Xs.rxTimeout);
            if (c == ZTIMEOUT || c == ZCARRIER) {
                result = c;
                goto finish;
            }
            if (c == ZPAD || c == (ZPAD | 0x80)) {
                step = GOT_PAD;
            } else if (c == CAN) {
                step = GOT_CAN;
            } else if (!garbageOk()) {
                return ZERROR;
            }
            break;
        case GOT_CAN:
            // Both CANs of a pair count: five CANs in a row bring cancels from 5 to 0 and give
            // ZCAN. A one-tenth time-out returns to the search without restoring the count.
            if (--cancels <= 0) {
                result = ZCAN;
                goto finish;
            }
            c = GetByteRx(1);
            if (c == ZTIMEOUT) {
                step = SEARCH;
            } else if (c == ZCRCW) {
                Xs.skippedZcrcw = true;
                result = ZERROR;
                goto finish;
            } else if (c == CAN) {
                if (--cancels <= 0) {
                    result = ZCAN;
                    goto finish;
                }
                step = SEARCH;
            } else if (c == ZCARRIER) {
                result = c;
                goto finish;
            } else {
                if (!garbageOk())
                    return ZERROR;
                step = SEARCH;
            }
            break;
        case GOT_PAD:
            cancels = 5;
            // Any run of pads before the ZDLE is skipped.
            do
                c = ReadSevenBit();
            while (c == ZPAD);
            if (c == ZDLE) {
                step = GOT_ZDLE;
            } else if (c < 0) {
                result = c;
                goto finish;
            } else {
                if (!garbageOk())
                    return ZERROR;
                step = SEARCH;
            }
            break;
        case GOT_ZDLE:
            c = ReadSevenBit();
            if (c == ZBIN || c == ZBIN32) {
                // Recorded so that ReceiveSubpacket uses CRC-32 only after a ZBIN32 header.
                Xs.rxFormat = c;
                result = ReadBinaryHeader(hdr, c == ZBIN32);
                goto got;
            } else if (c == ZHEX) {
                Xs.rxFormat = c;
                result = ReadHexHeader(hdr);
                goto got;
            } else if (c == CAN) {
                step = GOT_CAN;
            } else if (c < 0) {
                result = c;
                goto finish;
            } else {
                if (!garbageOk())
                    return ZERROR;
                step = SEARCH;
            }
            break;
        }
    }

got:
    // A subpacket end (ZDLE ZCRCx) inside a header is damage, not a frame type.
    if (result >= GOTCRCE && result <= GOTCRCW)
        result = ZERROR;
    // Only a real frame type updates rxPos and rxHdr and marks ZMODEM active; on errors the
    // previous header's values stay.
    if (result >= 0 && result <= 0xFF) {
        Xs.zmodemActive = true;
        Xs.rxPos = HeaderPos(hdr);
        for (int i = 0; i < 4; ++i)
            Xs.rxHdr[i] = hdr[i];
    }
finish:
    if (result == GOTCAN)
        result = ZCAN;
    // These outcomes are counted and shown through XferReportError under their frame names.
    switch (result) {
    case ZCARRIER: case ZTIMEOUT: case ZERROR: case ZNAK: case ZCAN:
        XferReportError(FrameName(result));
        break;
    }
    Xs.rxType = result;
    Trace("recv", result, result >= 0 ? hdr : nullptr);
    return result;
}

// Decodes the plain run and the simple escapes (ZDLE and a byte of the 0x40 class, ZRUB0,
// ZRUB1) at the front of what the line has buffered into buf, up to limit + 1 bytes; stops at
// whatever needs the full decoder: a frame end, a cancel, a flow-control or dropped control
// character, a ZDLE whose second byte has not arrived. The count stored.
int DecodeRun(uint8_t *buf, int stored, int limit, bool all)
{
    size_t avail;
    const uint8_t *p = LineBuffered(avail);
    size_t i = 0;
    // stored <= limit lets one byte past limit in, which ReceiveSubpacket then reports as too
    // long; buf must hold limit + 1 bytes.
    while (i < avail && stored <= limit) {
        uint8_t b = p[i];
        // (b & 0x7D) == 0x11 matches exactly 0x11, 0x13, 0x91 and 0x93.
        if (b != ZDLE && (b & 0x7D) != 0x11 && !(all && (b & 0x60) == 0)) {
            buf[stored++] = b;
            ++i;
            continue;
        }
        // A ZDLE that is the last byte buffered is left for ReadDecoded, so the pair is never
        // split.
        if (b != ZDLE || i + 1 == avail)
            break;
        uint8_t e = p[i + 1];
        if ((e & 0x60) == 0x40)
            buf[stored++] = e ^ 0x40;
        else if (e == ZRUB0 || e == ZRUB1)
            buf[stored++] = e == ZRUB0 ? 0x7F : 0xFF;
        else
            break;
        i += 2;
    }
    // Only the bytes decoded here leave the line's buffer.
    LineConsume(i);
    return stored;
}

int ReceiveSubpacket(uint8_t *buf, int limit)
{
    bool crc32 = Xs.rxFormat == ZBIN32;
    int stored = 0;
    int c;
    Xs.rxCount = 0;
    // The bytes are decoded in runs straight from the line's buffer; the rest goes through
    // ReadDecoded one at a time. The check runs over the decoded data once, at the end.
    const bool all = Xs.escapeAll;
    for (;;) {
        stored = DecodeRun(buf, stored, limit, all);
        // ReadDecoded takes the byte DecodeRun stopped at, waiting for input if need be; a data
        // byte is stored and the fast path resumes.
        c = ReadDecoded();
        if (c & ~0xFF)
            break;
        if (stored > limit) {
            Xs.bytesRead -= stored;
            XferReportError("Packet too long");
            return ZERROR;
        }
        buf[stored++] = static_cast<uint8_t>(c);
    }
    uint16_t crc16 = 0;
    uint32_t crc32v = 0xFFFFFFFF;
    // The check covers the decoded data, then the end code and the received check bytes, and is
    // tested with the same residues as a header.
    if (crc32)
        crc32v = Crc32(buf, static_cast<size_t>(stored));
    else
        crc16 = Crc16(buf, static_cast<size_t>(stored));
    Xs.bytesRead -= stored;
    if (c >= GOTCRCE && c <= GOTCRCW) {
        int end = c;
        crc16 = Crc16Update(crc16, static_cast<uint8_t>(end));
        crc32v = Crc32Update(crc32v, static_cast<uint8_t>(end));
        for (int i = 0; i < (crc32 ? 4 : 2); ++i) {
            c = ReadDecoded();
            if (c & ~0xFF)
                goto bad;
            crc16 = Crc16Update(crc16, static_cast<uint8_t>(c));
            crc32v = Crc32Update(crc32v, static_cast<uint8_t>(c));
        }
        if (crc32 ? crc32v != CRC32_RESIDUE : crc16 != 0) {
            XferReportError("Bad data CRC");
            return ZERROR;
        }
        // Xs.rxCount is set only for a subpacket that passed its check; every failure leaves it 0.
        Xs.rxCount = stored;
        return end;
    }
bad:
    if (c == GOTCAN) {
        XferReportError("Sender cancelled");
        return ZCAN;
    }
    if (c == ZTIMEOUT) {
        XferReportError("TIMEOUT");
        return ZTIMEOUT;
    }
    XferReportError(crc32 ? "Bad data packet" : "Bad data subpack");
    // Any other failure, such as ZERROR or a lost carrier, is reported and returned as it came.
    return c;
}
