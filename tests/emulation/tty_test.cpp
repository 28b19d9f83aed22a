/*
 * Checks the TTY emulation byte by byte: where the cursor ends, what screen row 1 shows, the line
 * the recorder holds and any lines it handed on. TTY writes VT and ESC as characters, while CR,
 * LF, TAB, BS, BEL, FF and NUL each act in their own way.
 */
#include <gtest/gtest.h>

#include "emu_harness.h"

using namespace emu_test;

namespace {

struct TtyCase {
    const char *what;
    std::string in;
    int col, row;
    std::string row1;       // trimmed text of screen row 1
    const char *recording;  // the current recorded line
    std::vector<std::string> handedOn;
};

TEST(Tty, BytesToScreenAndRecordedLine) {
    const TtyCase cases[] = {
        {"plain text", "abc", 4, 1, "abc", "abc", {}},
        {"CR is written and recorded; the screen overwrites", "a\rb", 2, 1, "b", "a\rb", {}},
        {"LF ends the line before moving", std::string("a\rb\n", 4), 2, 2, "b", "", {"a\rb"}},
        {"NUL changes nothing", std::string("a\0b", 3), 3, 1, "ab", "ab", {}},
        {"TAB from column 1 goes to 9; recorder column is the stop", "\tx", 10, 1, "        x",
         "         x", {}},
        {"TAB from column 73 stops at 80; the recorder, at 81, wraps", std::string(72, 'a') + "\tx",
         81, 1, std::string(72, 'a') + "       x", "x", {std::string(72, 'a') + "        "}},
        {"BS at column 1 blanks column 1", "a\r\b", 1, 1, "", "a\r", {}},
        {"BS blanks the character left of the cursor, recorder untold", "ab\b", 2, 1, "a", "ab",
         {}},
        {"VT and ESC are written as characters", "\x0b\x1b[1m", 6, 1, "\x0b\x1b[1m",
         "\x0b\x1b[1m", {}},
        {"FF clears and ends the line", "abc\x0c" "d", 2, 1, "d", "d", {"abc"}},
    };
    // Each case starts from a fresh TTY screen; a null recording skips that check.
    for (const TtyCase &c : cases) {
        Fresh(EMULATION_TTY);
        Feed(c.in);
        EXPECT_EQ(TermGetCol(), c.col) << c.what;
        EXPECT_EQ(TermGetRow(), c.row) << c.what;
        EXPECT_EQ(RowTrimmed(1), c.row1) << c.what;
        if (c.recording) {
            EXPECT_EQ(Recording(), c.recording) << c.what;
        }
        EXPECT_EQ(Out().scrollBack, c.handedOn) << c.what;
    }
}

TEST(Tty, TabStopsFromEveryColumn) {
    for (int from = 1; from <= 80; ++from) {
        Fresh(EMULATION_TTY);
        TermGotoXY(from, 3);
        Feed("\t");
        // Below 73 the stop is the next 8k+1: from 1 it is 9, from 9 it is 17, from 72 it is 73.
        // From 73 on the stop is 80, while the recorder column goes to 81 and wraps on the next
        // character.
        int expected = from < 73 ? ((from - 1) / 8 + 1) * 8 + 1 : 80;
        EXPECT_EQ(TermGetCol(), expected) << "from column " << from;
        EXPECT_EQ(Recorder.column, from < 73 ? expected : 81) << "from column " << from;
    }
}

// The 80th x leaves a wrap pending, so the TAB is drawn as a character at row 2, column 1, and the
// full line of x is handed on.
TEST(Tty, TabWithWrapPendingIsWrittenAsText) {
    Fresh(EMULATION_TTY);
    Feed(std::string(80, 'x') + "\t");
    EXPECT_EQ(TermGetRow(), 2);
    EXPECT_EQ(TermGetCol(), 2);
    EXPECT_EQ(Row(2)[0], '\t');
    EXPECT_EQ(Out().scrollBack, std::vector<std::string>{std::string(80, 'x')});
    EXPECT_EQ(Recording(), "\t");
}

TEST(Tty, BellBeeps) {
    Fresh(EMULATION_TTY);
    Feed("\a\a");
    EXPECT_EQ(Out().beeps, 2);
    EXPECT_EQ(TermGetCol(), 1);
}

// 23 line feeds take the cursor to row 24; the one after bottom scrolls, moving bottom up to row
// 23 and top off the screen.
TEST(Tty, LineFeedAtBottomScrolls) {
    Fresh(EMULATION_TTY);
    Feed("top");
    for (int i = 0; i < 23; ++i) Feed("\r\n");
    Feed("bottom\r\n");
    EXPECT_EQ(RowTrimmed(23), "bottom");
    EXPECT_EQ(RowTrimmed(1), "");
    EXPECT_EQ(TermGetRow(), 24);
}

// The second argument is what gets drawn, even when the first is ESC.
TEST(Tty, TranslatedCharacterIsShownNotRaw) {
    Fresh(EMULATION_TTY);
    ActiveEmulation().ReceiveChar('a', 'b');
    ActiveEmulation().ReceiveChar(27, 'c');
    EXPECT_EQ(RowTrimmed(1), "bc");
}

}  // namespace
