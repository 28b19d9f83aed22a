/*
 * Tests the mapping between code page 437 bytes and Unicode: each byte has a glyph, and
 * UnicodeToCp437 returns -1 for characters the page lacks. Cp437ToUtf8 makes UTF-8 text without
 * control codes.
 */
#include "platform/term/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, GlyphsOfKnownCells)
{
    struct Case { uint8_t c; char32_t u; };
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {'A', U'A'}, {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'},
        {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDD, U'\u258C'}, {0xE0, U'\u03B1'},
        {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Cp437ToUnicode(c.c), c.u) << int(c.c);
}

TEST(Cp437, EveryUpperCharacterRoundTrips)
{
    // The upper half maps back to itself, and code points below 0x80 map to the same byte.
    for (int c = 0x80; c <= 0xFF; ++c)
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(uint8_t(c))), c) << c;
    for (int c = 0; c < 0x80; ++c)
        EXPECT_EQ(UnicodeToCp437(char32_t(c)), c);
}

TEST(Cp437, TypedCharactersOutsideTheCodePage)
{
    EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);   // euro sign
    EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);   // the glyph of 0x01 is not Ctrl-A
    EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1); // beta typed for sharp s
    EXPECT_EQ(UnicodeToCp437(char32_t(0x10FFFF)), -1);
}

TEST(Cp437, TitleTextAsUtf8WithoutControlCodes)
{
    // ESC and BEL become spaces, so "]0;x" stays as plain text; a null pointer gives "".
    EXPECT_EQ(Cp437ToUtf8("Caf\x82 \xB1\x1b]0;x\x07"), "Caf\xC3\xA9 \xE2\x96\x92 ]0;x ");
    EXPECT_EQ(Cp437ToUtf8(nullptr), "");
}

}  // namespace
