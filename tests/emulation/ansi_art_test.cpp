#include <gtest/gtest.h>

#include "emu_harness.h"

using namespace emu_test;

namespace {

// A small bulletin-board title: a double-line box in bold yellow on blue, red and white text
// (22 is no rule here, so bold stays), a blinking green mark placed by cursor address, and a
// bar drawn with cursor-right gaps.
const char Art[] =
    "\x1b[2J"
    "\x1b[1;33;44m\xc9\xcd\xcd\xcd\xcd\xbb\x1b[0m\r\n"
    "\x1b[1;33;44m\xba\x1b[22;31mHi\x1b[37m!!\x1b[1;33m\xba\x1b[m\r\n"
    "\x1b[1;33;44m\xc8\xcd\xcd\xcd\xcd\xbc\x1b[0m"
    "\x1b[2;10H\x1b[5;32mOK\x1b[0m"
    "\x1b[4;1H\xdb\x1b[2C\xdb\x1b[2C\xdb";

// Each row as text, then one hex digit pair per cell for the first 12 columns.
struct GoldenRow {
    int row;
    const char *text;
    const char *attrs;
};

const GoldenRow Golden[] = {
    {1, "\xc9\xcd\xcd\xcd\xcd\xbb", "1e1e1e1e1e1e070707070707"},
    {2, "\xba" "Hi!!\xba   OK", "1e1c1c1f1f1e070707828207"},
    {3, "\xc8\xcd\xcd\xcd\xcd\xbc", "1e1e1e1e1e1e070707070707"},
    {4, "\xdb  \xdb  \xdb", "070707070707070707070707"},
    {5, "", "070707070707070707070707"},
};

std::string AttrHex(int row, int cols) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int c = 1; c <= cols; ++c) {
        hex += digits[AttrAt(row, c) >> 4];
        hex += digits[AttrAt(row, c) & 15];
    }
    return hex;
}

TEST(AnsiArt, GoldenRows) {
    Fresh(EMULATION_ANSI);
    Feed(Art);
    for (const GoldenRow &g : Golden) {
        EXPECT_EQ(RowTrimmed(g.row), g.text) << "row " << g.row;
        EXPECT_EQ(AttrHex(g.row, 12), std::string(g.attrs).substr(0, 24)) << "row " << g.row;
    }
    EXPECT_EQ(TermGetRow(), 4);
    EXPECT_EQ(TermGetCol(), 8);
    // The lines as recorded: the clear hands on the empty first line, each CR LF one line,
    // each cursor address ends the line it leaves.
    EXPECT_EQ(Out().scrollBack, (std::vector<std::string>{
                                    "",
                                    "\xc9\xcd\xcd\xcd\xcd\xbb",
                                    "\xba" "Hi!!\xba",
                                    "\xc8\xcd\xcd\xcd\xcd\xbc",
                                    "OK",
                                }));
}

TEST(AnsiArt, PaintedScreenMatchesTheBuffer) {
    Fresh(EMULATION_ANSI);
    Feed(Art);
    TermPaint();
    EXPECT_FALSE(TermIsDirty());
    for (const GoldenRow &g : Golden) {
        std::string shown = Screen().RowText(g.row - 1);
        EXPECT_EQ(shown, Row(g.row)) << "row " << g.row;
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(Screen().AttrAt(g.row - 1, c), AttrAt(g.row, c + 1)) << g.row << "," << c;
    }
    EXPECT_EQ(Screen().CursorRow(), 3);
    EXPECT_EQ(Screen().CursorCol(), 7);
}

}  // namespace
