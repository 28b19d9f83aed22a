// ZMODEM framing against golden bytes, and the receive side against hand-made input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "harness.h"
#include "platform/term/console_memory.h"
#include "screen/console.h"
#include "transfer/crc.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/zframe.h"

namespace {
// Reference checks, bit by bit, independent of the engine's tables.
uint16_t RefCrc16(const std::string &s)
{
    // Bitwise CRC-16, high bit first, polynomial 0x1021, starting at zero.
    uint16_t crc = 0;
    for (unsigned char c : s) {
        crc ^= uint16_t(c << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint32_t RefCrc32(const std::string &s)
{
    // Bitwise reflected CRC-32, starting at all ones and inverted at the end.
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : s) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The escaping rules written out as lists.
std::string RefEscape(const std::string &s, bool all, unsigned char &last)
{
    // An escaped byte goes out as 0x18 followed by the byte XOR 0x40. last holds the previous byte
    // as it went on the wire, so the rule for CR after '@' carries over between calls. For
    // example, with all set, byte 0x00 goes out as 0x18 '@', so a CR straight after it is escaped
    // too.
    std::string out;
    for (unsigned char b : s) {
        // These are always escaped: 0x18, 0x10, 0x11 and 0x13, plus the same codes with the high
        // bit set (0x90, 0x91, 0x93).
        bool esc = b == 0x18 || b == 0x10 || b == 0x11 || b == 0x13 || b == 0x90 || b == 0x91 || b == 0x93;
        if ((b == 0x0D || b == 0x8D) && (all || (last & 0x7F) == '@'))
            esc = true;
        // With all set, every byte with bits 5 and 6 clear is escaped, that is 0x00–0x1F and
        // 0x80–0x9F.
        if (all && (b & 0x60) == 0)
            esc = true;
        if (esc) {
            out += '\x18';
            last = b ^ 0x40;
        } else {
            last = b;
        }
        out += char(last);
    }
    return out;
}

std::string Bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v)
        s += char(b);
    return s;
}

class Framing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sv_[0] is the engine's line; the test reads and writes sv_[1], which is non-blocking so
        // that Sent stops once nothing is left.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
        fcntl(sv_[1], F_SETFL, O_NONBLOCK);
        engine_ = std::make_unique<EngineOnFd>(sv_[0], dir_.Path());
        // With a memory console attached, Message can read what the engine displays.
        ConsoleAttach(&console_);
        XferResetState();
        ReceiveWindow = 0;
        Xs.rxTimeout = 20;
    }
    void TearDown() override
    {
        // The console is detached and the engine destroyed before the socket it uses is closed.
        ConsoleAttach(nullptr);
        engine_.reset();
        close(sv_[0]);
        close(sv_[1]);
    }
    // Flushes the engine's output and reads until the non-blocking read finds nothing, so each
    // call returns only what was sent since the last call.
    std::string Sent()
    {
        LineFlushOutput();
        std::string out;
        char buf[65536];
        for (;;) {
            ssize_t n = read(sv_[1], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    // Because sv_[1] is non-blocking, a full socket buffer fails the assertion instead of waiting,
    // so the input must fit in the buffer.
    void Feed(const std::string &s)
    {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t n = write(sv_[1], s.data() + done, s.size() - done);
            ASSERT_GT(n, 0);
            done += size_t(n);
        }
    }
    // The window's message field (column 20, row 11 of the window at 35/12).
    std::string Message() { return console_.RowText(21).substr(53, 18); }

    // Builds a hex header: the type and four bytes, then their CRC-16 high byte first, all written
    // as two hex digits each, between "**" 0x18 'B' and CR LF XON. upper writes the digits in
    // upper case, for the rejection test.
    std::string HexHeaderBytes(int type, const std::string &four, bool upper = false)
    {
        std::string body = Bytes({type}) + four;
        uint16_t crc = RefCrc16(body);
        body += Bytes({crc >> 8, crc & 0xFF});
        std::string out = "**\x18" "B";
        for (unsigned char c : body) {
            char h[3];
            std::snprintf(h, sizeof h, upper ? "%02X" : "%02x", c);
            out += h;
        }
        return out + "\r\n\x11";
    }

    TempDir dir_;
    int sv_[2];
    std::unique_ptr<EngineOnFd> engine_;
    MemoryConsole console_{25};
};

TEST_F(Framing, HexHeadersGolden)
{
    uint8_t zero[4] = {0, 0, 0, 0};
    SendHexHeader(ZRQINIT, zero);
    EXPECT_EQ(Sent(), std::string("**\x18" "B00000000000000\r\n\x11"));
    uint8_t rinit[4] = {0, 0, 0, 0x23};
    SendHexHeader(ZRINIT, rinit);
    EXPECT_EQ(Sent(), std::string("**\x18" "B0100000023be50\r\n\x11"));
    // ZFIN and ZACK go without XON.
    SendHexHeader(ZFIN, zero);
    EXPECT_EQ(Sent(), std::string("**\x18" "B0800000000022d\r\n"));
    uint8_t pos[4];
    // The position is stored low byte first: 0x12345678 becomes 78 56 34 12.
    StoreHeaderPos(pos, 0x12345678);
    SendHexHeader(ZACK, pos);
    std::string expect = HexHeaderBytes(ZACK, Bytes({0x78, 0x56, 0x34, 0x12}));
    // The ZACK is compared without its last byte, because it goes out without XON.
    expect.pop_back();
    EXPECT_EQ(Sent(), expect);
    // A hex header does not set the CRC-32 flag for sending.
    EXPECT_FALSE(Xs.txCrc32);
}

TEST_F(Framing, BinaryHeadersGolden)
{
    struct Case { bool crc32; int type; long pos; };
    const Case cases[] = {
        {false, ZDATA, 0x400},
        {true, ZDATA, 0x400},
        {true, ZFILE, 0x1118},      // header bytes that need escaping
        {false, ZEOF, 0x8D0D40},
    };
    for (const Case &c : cases) {
        Xs.crc32InUse = c.crc32;
        // Reset to match last = 0 in the reference, so a '@' left by the previous case cannot
        // change this one.
        Xs.lastSent = 0;
        uint8_t h[4];
        StoreHeaderPos(h, c.pos);
        SendBinaryHeader(c.type, h);
        std::string raw = Bytes({c.type, h[0], h[1], h[2], h[3]});
        if (c.crc32) {
            uint32_t crc = RefCrc32(raw);
            // The CRC-32 goes low byte first; the CRC-16 below goes high byte first.
            raw += Bytes({int(crc & 0xFF), int((crc >> 8) & 0xFF), int((crc >> 16) & 0xFF), int(crc >> 24)});
        } else {
            uint16_t crc = RefCrc16(raw);
            raw += Bytes({crc >> 8, crc & 0xFF});
        }
        unsigned char last = 0;
        // Header bytes are escaped with the minimal rules, whatever escapeAll is.
        std::string expect = std::string("*\x18") + (c.crc32 ? "C" : "A") + RefEscape(raw, false, last);
        EXPECT_EQ(Sent(), expect) << c.type << " " << c.crc32;
        EXPECT_EQ(Xs.txCrc32, c.crc32);
    }
}

TEST_F(Framing, SubpacketWithEveryByteEscaped)
{
    std::string data;
    for (int b = 0; b < 256; ++b)
        data += char(b);
    for (bool all : {false, true}) {
        for (bool crc32 : {false, true}) {
            Xs.escapeAll = all;
            Xs.txCrc32 = crc32;
            Xs.lastSent = 0;
            SendSubpacket(reinterpret_cast<const uint8_t *>(data.data()), data.size(), ZCRCW);
            unsigned char last = 0;
            // The end marker 0x18 'k' is never escaped itself. The check covers the data and the
            // 'k', is escaped after the 'k', and is followed by XON.
            std::string expect = RefEscape(data, all, last) + "\x18k";
            last = 'k';
            std::string check;
            if (crc32) {
                uint32_t crc = RefCrc32(data + "k");
                check = Bytes({int(crc & 0xFF), int((crc >> 8) & 0xFF), int((crc >> 16) & 0xFF), int(crc >> 24)});
            } else {
                uint16_t crc = RefCrc16(data + "k");
                check = Bytes({crc >> 8, crc & 0xFF});
            }
            expect += RefEscape(check, all, last) + "\x11";
            EXPECT_EQ(Sent(), expect) << "all " << all << " crc32 " << crc32;
        }
    }
}

TEST_F(Framing, CarriageReturnAfterAtSign)
{
    struct Case { std::string in, out; const char *what; };
    const Case cases[] = {
        {"A\r", "A\r", "CR plain after an ordinary byte"},
        {"@\r", "@\x18M", "CR escaped after @"},
        {"\xC0\r", "\xC0\x18M", "CR escaped after @ with the high bit"},
        {"@\x8D", "@\x18\xCD", "CR with the high bit after @"},
        {"@A\r", "@A\r", "only directly after @"},
    };
    for (const Case &c : cases) {
        Xs.escapeAll = false;
        Xs.lastSent = 0;
        uint8_t buf[16];
        // buf holds up to 16 bytes; each input is at most 3 bytes, and even escaped it stays under
        // that.
        size_t n = EscapeBlock(buf, reinterpret_cast<const uint8_t *>(c.in.data()), c.in.size());
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), c.out) << c.what;
    }
    // The memory spans calls: a header byte '@' makes the next CR escaped.
    Xs.lastSent = 0;
    SendEscaped('@');
    SendEscaped('\r');
    EXPECT_EQ(Sent(), "@\x18M");
}

TEST_F(Framing, SubpacketRoundTrip)
{
    std::string data = RandomBytes(1024, 3) + "@\r\x18\x18\x18\x18\x18";
    data.resize(1024);
    for (bool all : {false, true}) {
        for (bool crc32 : {false, true}) {
            for (uint8_t end : {ZCRCE, ZCRCG, ZCRCQ, ZCRCW}) {
                Xs.escapeAll = all;
                Xs.txCrc32 = crc32;
                SendSubpacket(reinterpret_cast<const uint8_t *>(data.data()), data.size(), end);
                // What the sender produced is looped back as the receiver's input.
                Feed(Sent());
                Xs.rxFormat = crc32 ? ZBIN32 : ZBIN;
                uint8_t buf[RX_BUFFER_SIZE + 1];
                // The result is GOTOR combined with the end byte, and rxCount is the number of
                // decoded data bytes.
                EXPECT_EQ(ReceiveSubpacket(buf, 1024), GOTOR + end);
                ASSERT_EQ(Xs.rxCount, 1024);
                EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 1024), data);
                // Discards what follows the subpacket, such as the XON, so the next loop starts on
                // empty input.
                DrainInput();
            }
        }
    }
}

TEST_F(Framing, PacketLengthLimit)
{
    struct Case { size_t n; int result; const char *message; };
    // With a limit of 1024, a 1025-byte subpacket is still accepted, and 1026 bytes is rejected
    // with a message.
    const Case cases[] = {{1025, GOTCRCE, ""}, {1026, ZERROR, "Packet too long"}};
    for (const Case &c : cases) {
        std::string data(c.n, 'd');
        Xs.txCrc32 = true;
        SendSubpacket(reinterpret_cast<const uint8_t *>(data.data()), data.size(), ZCRCE);
        Feed(Sent());
        Xs.rxFormat = ZBIN32;
        uint8_t buf[RX_BUFFER_SIZE + 1];
        EXPECT_EQ(ReceiveSubpacket(buf, 1024), c.result) << c.n;
        if (c.result == GOTCRCE)
            EXPECT_EQ(Xs.rxCount, 1025);
        else
            EXPECT_EQ(Message().substr(0, std::strlen(c.message)), c.message);
        DrainInput();
    }
}

TEST_F(Framing, FourCansDoNotCancelFiveDo)
{
    uint16_t crc = RefCrc16("abch");
    unsigned char last = 0;
    std::string checks = RefEscape(Bytes({crc >> 8, crc & 0xFF}), false, last);
    Xs.rxFormat = ZBIN;
    uint8_t buf[RX_BUFFER_SIZE + 1];

    // Four 0x18 bytes do not cancel: the last one, together with 'h', ends the subpacket, and only
    // "abc" is data. The check covers "abch".
    Feed("abc\x18\x18\x18\x18h" + checks);
    EXPECT_EQ(ReceiveSubpacket(buf, 1024), GOTCRCE);
    EXPECT_EQ(Xs.rxCount, 3);

    // A fifth 0x18 cancels before any end marker arrives.
    Feed("abc\x18\x18\x18\x18\x18");
    EXPECT_EQ(ReceiveSubpacket(buf, 1024), ZCAN);
    EXPECT_EQ(Message(), "Sender cancelled  ");
}

TEST_F(Framing, ReceivedControlsDroppedWhenAllEscaped)
{
    Xs.escapeAll = true;
    Xs.rxFormat = ZBIN;
    // An unescaped control, and a control straight after ZDLE, are both dropped.
    std::string data = "a\x01" "b\x18\x02\x41";
    uint16_t crc = RefCrc16(std::string("ab\x01") + "h");
    unsigned char last = 0;
    Feed(data + "\x18h" + RefEscape(Bytes({crc >> 8, crc & 0xFF}), true, last));
    uint8_t buf[RX_BUFFER_SIZE + 1];
    EXPECT_EQ(ReceiveSubpacket(buf, 1024), GOTCRCE);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), size_t(Xs.rxCount)), "ab\x01");
}

TEST_F(Framing, BadEscapeAndBadCrc)
{
    Xs.rxFormat = ZBIN;
    uint8_t buf[RX_BUFFER_SIZE + 1];
    // 0x18 followed by a space is not a valid escape; it counts one error, and the failed
    // subpacket counts another.
    Feed("ab\x18 ");
    EXPECT_EQ(ReceiveSubpacket(buf, 1024), ZERROR);
    EXPECT_EQ(Xs.errorCount, 2);   // the escape, then the subpacket
    EXPECT_EQ(Message(), "Bad data subpack  ");
    DrainInput();
    // A proper end marker followed by check bytes that do not match.
    Feed("ab\x18h\x01\x02");
    EXPECT_EQ(ReceiveSubpacket(buf, 1024), ZERROR);
    EXPECT_EQ(Message(), "Bad data CRC      ");
}

// A subpacket end where a binary header's bytes belong (a damaged header, found by fuzzing) is
// an error the receiver answers, not a frame type no caller knows.
TEST_F(Framing, SubpacketEndInsideABinaryHeaderIsAnError)
{
    uint8_t h[4];
    for (const char *end : {"\x18h", "\x18i", "\x18j", "\x18k"}) {
        // Starts a binary CRC-32 header with type 0x0A, then puts a subpacket end where the four
        // position bytes belong.
        Feed(std::string("*\x18" "C") + "\x0a" + end + "\x01\x02\x03\x04");
        EXPECT_EQ(ReceiveHeader(h), ZERROR) << end;
        EXPECT_EQ(Message(), "ERROR             ");
        DrainInput();
    }
}

TEST_F(Framing, HeaderReaderFindsHeadersAndRejectsUpperCaseHex)
{
    uint8_t h[4];
    // Garbage before "**" is skipped. The position 0x400 is read from 00 04 00 00, low byte first.
    Feed("garbage" + HexHeaderBytes(ZRPOS, Bytes({0x00, 0x04, 0x00, 0x00})));
    EXPECT_EQ(ReceiveHeader(h), ZRPOS);
    EXPECT_EQ(Xs.rxPos, 0x400);
    EXPECT_EQ(Xs.rxFormat, 'B');
    EXPECT_TRUE(Xs.zmodemActive);

    // The same kind of header with upper-case hex digits is rejected.
    Feed(HexHeaderBytes(ZRINIT, Bytes({0, 0, 0, 0x23}), true));
    EXPECT_EQ(ReceiveHeader(h), ZERROR);
    EXPECT_EQ(Message(), "ERROR             ");
    DrainInput();

    // A binary CRC-32 header as the sender writes it.
    Xs.crc32InUse = true;
    // Every byte of this position (18 13 11 18) needs escaping, so the round trip exercises the
    // unescaping in the header reader.
    StoreHeaderPos(h, 0x18111318);
    SendBinaryHeader(ZDATA, h);
    Feed(Sent());
    uint8_t r[4];
    EXPECT_EQ(ReceiveHeader(r), ZDATA);
    EXPECT_EQ(Xs.rxPos, 0x18111318);
    EXPECT_EQ(Xs.rxFormat, 'C');
}

TEST_F(Framing, CancelsInHeaderSearch)
{
    uint8_t h[4];
    // Four 0x18 bytes before a header are passed over; five cancel.
    Feed("\x18\x18\x18\x18" + HexHeaderBytes(ZFIN, Bytes({0, 0, 0, 0})));
    EXPECT_EQ(ReceiveHeader(h), ZFIN);
    DrainInput();
    Feed("\x18\x18\x18\x18\x18");
    EXPECT_EQ(ReceiveHeader(h), ZCAN);
    EXPECT_EQ(Message(), "ZCAN              ");
}

TEST_F(Framing, TooMuchGarbageAtTheRightCount)
{
    struct Case { int window; size_t garbage; int result; };
    // With no window, 38399 bytes of garbage are skipped and 38400 is too much; with a window of
    // 1400, both limits move up by exactly 1400.
    const Case cases[] = {
        {0, 38399, ZFIN}, {0, 38400, ZERROR}, {1400, 39799, ZFIN}, {1400, 39800, ZERROR},
    };
    for (const Case &c : cases) {
        ReceiveWindow = c.window;
        // Reset so that the check below sees exactly one error for the garbage.
        Xs.errorCount = 0;
        Feed(std::string(c.garbage, 'x') + HexHeaderBytes(ZFIN, Bytes({0, 0, 0, 0})));
        uint8_t h[4];
        EXPECT_EQ(ReceiveHeader(h), c.result) << c.garbage;
        if (c.result == ZERROR) {
            EXPECT_EQ(Message(), "Too much garbage  ");
            EXPECT_EQ(Xs.errorCount, 1);
        }
        DrainInput();
    }
}

TEST(LineTimeouts, TenthsBecomeWholeSeconds)
{
    // Tenths of a second are converted to whole seconds rounded down, but never less than 2: 1 and
    // 20 both give 2, and 130 gives 13.
    const int cases[][2] = {{1, 2}, {20, 2}, {40, 4}, {50, 5}, {100, 10}, {130, 13}, {600, 60}, {800, 80}};
    for (const auto &c : cases)
        EXPECT_EQ(TimeoutSeconds(c[0]), c[1]) << c[0];
}
}

TEST(Checks, BlockChecksMatchTheBitwiseReferenceAtEveryLengthAndAlignment)
{
    const std::string data = RandomBytes(5000, 11);
    const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1024, 1031, 4993};
    // Offsets 0 to 7 shift the data's alignment, and the lengths fall just below, at, and just
    // above multiples of 8, 16 and 64.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t n : lengths) {
            const std::string s = data.substr(offset, n);
            const auto *p = reinterpret_cast<const uint8_t *>(s.data());
            // Crc32 returns the running value before the final inversion, so it is inverted here
            // to compare with the reference.
            EXPECT_EQ(~Crc32(p, n), RefCrc32(s)) << "offset " << offset << ", " << n << " bytes";
            EXPECT_EQ(Crc16(p, n), RefCrc16(s)) << "offset " << offset << ", " << n << " bytes";
        }
    }
    // Split anywhere, the running check comes out the same.
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    for (size_t cut : {1, 5, 8, 13, 1000})
        EXPECT_EQ(Crc32(p + cut, data.size() - cut, Crc32(p, cut)), Crc32(p, data.size())) << cut;
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(~Crc32(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
}
