// The progress window's message handling: pipe bytes in, posted dialog messages out.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "xferwin/xfer_messages.h"

// Lets gtest print a post as {msg, percent, "text"} in failure messages.
void PrintTo(const XferPost &p, std::ostream *os)
{
    *os << "{" << p.msg << ", " << p.percent << ", \"" << p.text << "\"}";
}

namespace {

// Builds a type byte followed by the value in four bytes, least significant first. For example,
// Num('S', 999) gives 'S', 0xE7, 0x03, 0, 0; negative values go through uint32_t as two's
// complement.
std::string Num(char type, int32_t v)
{
    std::string m(1, type);
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m += static_cast<char>((u >> (8 * i)) & 0xFF);
    return m;
}

// Builds a fixed 82-byte message: the type byte and an 81-byte field, cut or padded with zeros. A
// text of 81 or more characters therefore has no terminating zero.
std::string Text(char type, const std::string &text)
{
    std::string field = text.substr(0, 81);
    field.resize(81, '\0');
    return std::string(1, type) + field;
}

// Builds one 'T' message of nine bytes carrying two values; substr(1) drops the placeholder 'x'
// type byte of the second value.
std::string Time(int32_t minutes, int32_t tenths) { return Num('T', minutes) + Num('x', tenths).substr(1); }

const std::string R = "R";

// A percent post carries only the number; the other kinds carry only text and a percent of 0.
XferPost Percent(int p) { return {XM_PERCENT, p, {}}; }
XferPost Name(const std::string &t) { return {XM_NAME, 0, t}; }
XferPost Bytes(const std::string &t) { return {XM_BYTES, 0, t}; }
XferPost TimeText(const std::string &t) { return {XM_TIME, 0, t}; }
XferPost Error(const std::string &t) { return {XM_ERROR, 0, t}; }
XferPost Title(const std::string &t) { return {XM_TITLE, 0, t}; }

const std::string Eighty(80, 'n');
const std::string Hundred = Eighty + std::string(20, 'm');

// percentBefore seeds reader.Percent, because a percentage is posted only when it changes. left is
// what pending must still hold after the call.
struct Case {
    const char *what;
    std::string in;
    int percentBefore;
    std::vector<XferPost> posted;
    std::string left;  // bytes not yet taken
};

const Case cases[] = {
    {"999 of 999 is 99 %", Text('F', "a.zip") + Num('S', 999) + Num('B', 999), 0,
     {Name("a.zip"), Bytes("Transferred 999 of 999 bytes"), Percent(99), Title("99% - a.zip")}, ""},
    {"a lone R waits for more bytes", R, 0, {}, R},
    {"R and one more byte still wait", R + "S", 0, {}, R + "S"},
    {"R clears everything once more bytes arrive", R + Num('B', 0), 40,
     {Name(""), Error("No errors have occured"), Bytes("Transferred 0 of 0 bytes"),
      TimeText("Estimated 0.0 minutes left at 0 CPS"), Percent(0), Title("Vantorel 2.1 File Transfer")},
     ""},
    {"size 0 with a name: no percentage, no title", Text('F', "empty") + Num('S', 0) + Num('B', 0), 0,
     {Name("empty"), Bytes("Transferred 0 of 0 bytes")}, ""},
    {"size 0 with a name keeps the last percentage", Text('F', "empty") + Num('S', 0), 30,
     {Name("empty"), Bytes("Transferred 0 of 0 bytes")}, ""},
    {"an empty name clears like R", Text('F', "") + Num('C', 7), 0,
     {Name(""), Error("No errors have occured"), Bytes("Transferred 0 of 0 bytes"),
      TimeText("Estimated 0.0 minutes left at 7 CPS"), Title("Vantorel 2.1 File Transfer")}, ""},
    {"an unchanged percentage is not posted again", Num('S', 100) + Num('B', 0), 0,
     {Bytes("Transferred 0 of 100 bytes")}, ""},
    {"a new name at the same percentage gets its title", Text('F', "x") + Num('S', 100) + Num('B', 0), 0,
     {Name("x"), Bytes("Transferred 0 of 100 bytes"), Title("0% - x")}, ""},
    {"the next file of a batch renames the title", R + Text('F', "two") + Num('S', 999) + Num('B', 999), 99,
     {Name("two"), Error("No errors have occured"), Bytes("Transferred 999 of 999 bytes"),
      TimeText("Estimated 0.0 minutes left at 0 CPS"), Title("99% - two")}, ""},
    {"rate and time make one text", Num('C', 600) + Time(0, 8), 0,
     {TimeText("Estimated 0.8 minutes left at 600 CPS")}, ""},
    {"the last message", Text('E', "Bad CRC"), 0, {Error("Bad CRC")}, ""},
    {"an unknown byte is dropped", "X" + Num('S', 10), 0, {Bytes("Transferred 0 of 10 bytes")}, ""},
    {"a message not yet complete waits whole", Text('F', "abc").substr(0, 40), 0, {},
     Text('F', "abc").substr(0, 40)},
    {"changes are shown before a message still arriving", Num('S', 5) + "F\x01", 0,
     {Bytes("Transferred 0 of 5 bytes")}, "F\x01"},
    {"a 2 GB file at three quarters", Text('F', "big") + Num('S', 2000000000) + Num('B', 1500000000), 0,
     {Name("big"), Bytes("Transferred 1500000000 of 2000000000 bytes"), Percent(74), Title("74% - big")},
     ""},
    {"more bytes than the size stop at 100 %", Text('F', "over") + Num('S', 1000) + Num('B', 5000), 0,
     {Name("over"), Bytes("Transferred 5000 of 1000 bytes"), Percent(100), Title("100% - over")}, ""},
    {"an unknown size has no percentage", Text('F', "u") + Num('S', -1) + Num('B', 50), 0,
     {Name("u"), Bytes("Transferred 50 of -1 bytes")}, ""},
    {"a name without its zero ends at 80 characters", Text('F', Hundred), 0, {Name(Eighty)}, ""},
    {"the title keeps to 80 characters", Text('F', Eighty) + Num('S', 9) + Num('B', 5), 0,
     {Name(Eighty), Bytes("Transferred 5 of 9 bytes"), Percent(50), Title("50% - " + Eighty.substr(0, 74))},
     ""},
    {"one text per field for a batch of messages",
     Num('B', 10) + Num('B', 20) + Text('E', "one") + Text('E', "two") + Num('S', 40) + Num('C', 1) + Time(2, 3), 0,
     {Error("two"), Bytes("Transferred 20 of 40 bytes"), TimeText("Estimated 2.3 minutes left at 1 CPS"),
      Percent(48), Title("Vantorel 2.1 File Transfer")},
     ""},
};

TEST(XferMessages, BytesInPostsOut)
{
    // Each case gets a new reader, so no state carries over from one case to the next.
    for (const Case &c : cases) {
        XferReader reader;
        reader.Percent = c.percentBefore;
        std::string pending = c.in;
        std::vector<XferPost> out;
        // Takes every complete message from the front of pending, appends the resulting posts to
        // out, and leaves any incomplete tail in pending.
        XferTakeBytes(reader, pending, out);
        EXPECT_EQ(out, c.posted) << c.what;
        EXPECT_EQ(pending, c.left) << c.what;
    }
}

// A message split across reads is taken once its last byte is there, and shown once.
TEST(XferMessages, MessageSplitAcrossReads)
{
    XferReader reader;
    std::string all = Text('F', "split.bin") + Num('S', 999) + Num('B', 999);
    std::string pending;
    std::vector<XferPost> out;
    // Feeding one byte per call means S is taken before B arrives, which is why two Bytes posts
    // are expected while the name is posted only once.
    for (char c : all) {
        pending += c;
        XferTakeBytes(reader, pending, out);
    }
    std::vector<XferPost> want = {Name("split.bin"), Bytes("Transferred 0 of 999 bytes"),
                                  Bytes("Transferred 999 of 999 bytes"), Percent(99),
                                  Title("99% - split.bin")};
    EXPECT_EQ(out, want);
    EXPECT_EQ(pending, "");
}

// A new connection starts from nothing but keeps the percentage last shown.
TEST(XferMessages, ResetKeepsPercent)
{
    XferReader reader;
    std::string pending = Text('F', "a") + Num('S', 9) + Num('B', 5);
    std::vector<XferPost> out;
    XferTakeBytes(reader, pending, out);
    // Before the reset, 5 of 9 left Percent at 50. The reset clears the file state and Update but
    // leaves Percent as it was.
    XferReaderReset(reader);
    EXPECT_EQ(reader.File_Name, "");
    EXPECT_EQ(reader.File_Size, 0);
    EXPECT_EQ(reader.Update, 0u);
    EXPECT_EQ(reader.Percent, 50);
}

}
