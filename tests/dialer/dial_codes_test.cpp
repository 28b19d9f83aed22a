/*
 * These tests cover the dialer's string expansion. WalkModemString sends caret-notation text.
 * WalkNumber also expands code letters from a table of DialCodeCount slots of DialCodeSize bytes.
 * Both report to a DialSink, one Byte per character sent and a Pause after each paced character.
 * Recorder turns those calls into text, so each case compares the exact pacing as well as the
 * bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dialer/dial_codes.h"

namespace {

// Records the wire as text, with '|' for each pacing pause.
struct Recorder : DialSink {
    std::string wire;
    void Byte(uint8_t b) override { wire += static_cast<char>(b); }
    void Pause() override { wire += '|'; }
    std::string Bytes() const
    {
        std::string s;
        for (char c : wire)
            if (c != '|')
                s += c;
        return s;
    }
};

struct Codes {
    // The slots are zero-filled, and Set copies at most DialCodeSize - 1 bytes, so each slot keeps
    // a terminating NUL.
    char c[DialCodeCount][DialCodeSize] = {};
    Codes &Set(char letter, const char *text)
    {
        // Only upper-case letters index the table; 'A' is slot 0.
        std::memcpy(c[letter - 'A'], text, std::min(std::strlen(text), size_t{DialCodeSize - 1}));
        return *this;
    }
};

TEST(DialCodes, ModemStringCaretNotation)
{
    struct Case { const char *in; const char *wire; const char *what; };
    // A caret followed by a letter in either case becomes that control character (^M and ^m both
    // give CR). A caret followed by anything else, or at the end, is sent unchanged.
    static const Case cases[] = {
        {"ATDT", "A|T|D|T|", "plain text, one pause per character"},
        {"AT^M", "A|T|\r|", "caret and a letter is one control character"},
        {"^m", "\r|", "lower-case letter after the caret"},
        {"^~", "^|~|", "the half-second pause has no meaning here"},
        {"a^1", "a|^|1|", "caret before a non-letter is sent as it is"},
        {"X^", "X|^|", "caret at the end"},
        {"", "", "empty string sends nothing"},
    };
    for (const Case &c : cases) {
        Recorder r;
        WalkModemString(c.in, r);
        EXPECT_EQ(r.wire, c.wire) << c.what;
    }
}

TEST(DialCodes, NumberExpansion)
{
    Codes codes;
    codes.Set('A', "9,").Set('B', "1A").Set('C', "^m").Set('J', "*70,");
    struct Case { const char *number; const char *bytes; bool whole; const char *what; };
    // "B2" traces as B = "1A", then A = "9,", then "2", giving "19,2". Letters past J and empty
    // codes add nothing of their own.
    static const Case cases[] = {
        {"A555", "9,555", true, "code A = 9, in front of the number"},
        {"a555", "9,555", true, "code letters in either case"},
        {"B2", "19,2", true, "a code using another code"},
        {"J1-800", "*70,1-800", true, "last code letter"},
        {"K5", "K5", true, "letters past J are sent as they are"},
        {"^A5", "\x01" "5", true, "caret and a code letter is a control character"},
        {"5D5", "55", true, "an empty code sends nothing"},
        {"C", "\r", true, "control characters inside a code"},
    };
    for (const Case &c : cases) {
        Recorder r;
        EXPECT_EQ(WalkNumber(c.number, codes.c, r), c.whole) << c.what;
        EXPECT_EQ(r.Bytes(), c.bytes) << c.what;
    }
}

TEST(DialCodes, WholeCodeCountsAsOneCharacterForPacing)
{
    Codes codes;
    codes.Set('A', "9,");
    Recorder r;
    ASSERT_TRUE(WalkNumber("A5", codes.c, r));
    // Each character of A's "9," gets its own pause, and the whole code gets one more, like a
    // single number character: "9|,|" + "|" + "5|".
    EXPECT_EQ(r.wire, "9|,||5|");
}

TEST(DialCodes, SelfReferenceTerminates)
{
    struct Case { const char *a; const char *b; const char *number; const char *bytes; const char *what; };
    // Meeting a code that is already being expanded drops just that reference and returns false
    // while the rest still goes out. "9B"/"8A" dialled as "A1" gives 9, then 8 from B, the inner A
    // is skipped, then 1: "981".
    static const Case cases[] = {
        {"9A", "", "A1", "91", "a code that names itself"},
        {"9B", "8A", "A1", "981", "two codes that name each other"},
        {"AAAA", "", "A", "", "nothing but itself"},
    };
    for (const Case &c : cases) {
        Codes codes;
        codes.Set('A', c.a).Set('B', c.b);
        Recorder r;
        EXPECT_FALSE(WalkNumber(c.number, codes.c, r)) << c.what;
        EXPECT_EQ(r.Bytes(), c.bytes) << c.what;
    }
}

TEST(DialCodes, ExplosiveNestingIsCapped)
{
    // Each code repeats the next one 31 times: 31^9 bytes if nothing stopped it.
    Codes codes;
    for (char letter = 'A'; letter < 'J'; ++letter)
        codes.Set(letter, std::string(31, static_cast<char>(letter + 1)).c_str());
    codes.Set('J', "1234567890123456789012345678901");
    Recorder r;
    EXPECT_FALSE(WalkNumber("A", codes.c, r));
    // Output stops at exactly DialExpansionLimit bytes and the walk reports false.
    EXPECT_EQ(r.Bytes().size(), DialExpansionLimit);
}

TEST(DialCodes, UnterminatedCodeSlotStaysInside)
{
    Codes codes;
    std::memset(codes.c[0], '7', DialCodeSize);  // no NUL in slot A
    std::strcpy(codes.c[1], "XY");
    Recorder r;
    ASSERT_TRUE(WalkNumber("A", codes.c, r));
    // A slot with no NUL is read for DialCodeSize bytes only and never runs on into slot B's "XY";
    // that counts as a whole expansion.
    EXPECT_EQ(r.Bytes(), std::string(DialCodeSize, '7'));
}

}  // namespace
