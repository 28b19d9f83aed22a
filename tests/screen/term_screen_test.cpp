/*
 * Tests the terminal cell buffer TermScreen: how writes, control bytes, regions and scrolls move
 * the cursor and the cells, how colours make attributes, and how painting copies changes to a
 * MemoryConsole. Each cell takes two bytes, character then attribute; the helpers read TermScreen
 * directly, while Console() shows what painting delivered. SetUp attaches the shared console, then
 * frees and reinitialises a 24-row screen and resets the region, wrap and attribute, so each case
 * starts from a cleared, homed screen. The later cases run writers and painters on separate
 * threads to check waking, starvation and the final agreement of console and buffer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/term/console_memory.h"
#include "screen/console.h"
#include "screen/term_screen.h"

namespace {

// One console for the whole run, held in a function static so it exists before any SetUp attaches
// it; it has 25 rows while the terminal uses 24.
MemoryConsole &Console() {
    static MemoryConsole console(25);
    return console;
}

// Rows are 1-based, so row r starts at (r - 1) * TERM_ROW_BYTES, and the even bytes of the row are
// its characters.
std::string Row(int row) {
    std::string text;
    const uint8_t *p = TermScreen.cells + (row - 1) * TERM_ROW_BYTES;
    for (int i = 0; i < TERM_COLS; ++i) text += char(p[2 * i]);
    return text;
}

// For a row of spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
// erased and the result is empty.
std::string Trimmed(int row) {
    std::string text = Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Attributes are the odd bytes: with 160-byte rows, row 2, column 3 reads byte 160 + 4 + 1 = 165.
uint8_t AttrAt(int row, int col) {
    return TermScreen.cells[(row - 1) * TERM_ROW_BYTES + (col - 1) * 2 + 1];
}

// Row r holds "r<number>" so that scrolls can be followed.
void Number(int rows) {
    // The region is reset to rows 1..rows in absolute addressing before each write, so the goto
    // reaches row r directly.
    for (int r = 1; r <= rows; ++r) {
        TermSetRegion(1, rows, 0);
        TermGotoXY(1, r);
        TermWrite(("r" + std::to_string(r)).c_str());
    }
}

class TermScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConsoleAttach(&Console());
        // The backlog hook is cleared and the screen freed before TermInit, so a case that set a
        // hook or grew the screen leaves nothing behind for the next.
        TermReceiveBacklog = nullptr;
        TermFree();
        TermInit(24);
        TermSetRegion(1, 24, 1);
        TermSetWrap(1);
        TermSetAttr(7);
    }
};

TEST_F(TermScreenTest, InitClearsHomesAndPaints) {
    EXPECT_EQ(TermScreen.rows, 24);
    EXPECT_EQ(TermScreen.size, 24 * 160);
    EXPECT_EQ(TermGetCol(), 1);
    EXPECT_EQ(TermGetRow(), 1);
    EXPECT_EQ(TermGetAttr(), 7);
    // A fresh screen is already painted: the console shows blanks in attribute 7 and nothing is
    // left dirty.
    EXPECT_FALSE(TermIsDirty());
    EXPECT_EQ(Console().RowText(23), std::string(80, ' '));
    EXPECT_EQ(Console().AttrAt(23, 79), 7);
}

TEST_F(TermScreenTest, EightyCharactersLeaveWrapPending) {
    TermWrite(std::string(80, 'a').c_str());
    // After 80 characters the column is 81, a pending wrap; only the next character moves to row
    // 2, after which the column is 2.
    EXPECT_EQ(TermGetCol(), 81);
    EXPECT_EQ(TermGetRow(), 1);
    TermWrite("b");
    EXPECT_EQ(TermGetRow(), 2);
    EXPECT_EQ(TermGetCol(), 2);
    EXPECT_EQ(Trimmed(2), "b");
}

TEST_F(TermScreenTest, WrapOffOverwritesTheLastColumn) {
    // With wrap off the column stays at 81 and each later character lands on column 80, so c
    // overwrites b.
    TermSetWrap(0);
    TermWrite((std::string(80, 'a') + "bc").c_str());
    EXPECT_EQ(Row(1), std::string(79, 'a') + "c");
    EXPECT_EQ(TermGetRow(), 1);
    EXPECT_EQ(TermGetCol(), 81);
}

TEST_F(TermScreenTest, HardwareCursorShowsColumn81AsColumn80) {
    TermGotoXY(1, 5);
    TermWrite(std::string(80, 'a').c_str());
    TermPaint();
    // The pending column 81 is shown on the last console column, 0-based 79; row 5 is 0-based 4.
    EXPECT_EQ(Console().CursorRow(), 4);
    EXPECT_EQ(Console().CursorCol(), 79);
    EXPECT_EQ(Console().RowText(4), std::string(80, 'a'));
}

TEST_F(TermScreenTest, LineFeedAtRegionBottomScrollsOnlyTheRegion) {
    Number(24);
    TermSetRegion(5, 10, 0);
    TermGotoXY(3, 10);
    // Row 10 is the region's bottom, so the line feed scrolls rows 5..10 up one: r5 drops out,
    // r6..r10 move to rows 5..9, row 10 is blank and rows outside the region keep their text.
    TermWrite("\n");
    EXPECT_EQ(TermScreen.row, 10);
    EXPECT_EQ(TermGetCol(), 3);
    EXPECT_EQ(Trimmed(4), "r4");
    EXPECT_EQ(Trimmed(5), "r6");
    EXPECT_EQ(Trimmed(9), "r10");
    EXPECT_EQ(Trimmed(10), "");
    EXPECT_EQ(Trimmed(11), "r11");
}

TEST_F(TermScreenTest, BelowTheRegionLineFeedStopsAtTheLastRow) {
    Number(24);
    TermSetRegion(5, 10, 0);
    // From row 22, below a region that ends at 10, the four line feeds stop at row 24 without
    // scrolling.
    TermGotoXY(1, 22);
    TermWrite("\n\n\n\n");
    EXPECT_EQ(TermGetRow(), 24);
    EXPECT_EQ(Trimmed(24), "r24");
    EXPECT_EQ(Trimmed(5), "r5") << "nothing scrolled";
}

TEST_F(TermScreenTest, OriginModeLineFeedScrollsTheRegion) {
    Number(24);
    TermSetRegion(5, 10, 1);
    // In origin mode rows count from the region's top, so row 6 is absolute row 10, the region's
    // bottom; the line feed scrolls rows 5..10 and x lands on the blank row 10.
    TermGotoXY(1, 6);
    EXPECT_EQ(TermScreen.row, 10);
    TermWrite("\nx");
    EXPECT_EQ(TermScreen.row, 10);
    EXPECT_EQ(Trimmed(10), "x");
    EXPECT_EQ(Trimmed(9), "r10");
    EXPECT_EQ(Trimmed(11), "r11");
}

TEST_F(TermScreenTest, OriginModeAddressing) {
    TermSetRegion(5, 20, 1);
    TermGotoXY(1, 1);
    EXPECT_EQ(TermScreen.row, 5);
    EXPECT_EQ(TermGetRow(), 1);
    // Row 30 is clamped to the region's bottom, absolute 20, which TermGetRow reports relative to
    // the region as 20 - 5 + 1 = 16.
    TermGotoXY(7, 30);
    EXPECT_EQ(TermScreen.row, 20) << "the cursor cannot leave the region";
    EXPECT_EQ(TermGetRow(), 16);
    TermClear();
    EXPECT_EQ(TermScreen.row, 1) << "clear homes to absolute row 1";
    EXPECT_EQ(TermGetCol(), 1);
}

TEST_F(TermScreenTest, ControlBytes) {
    // Two backspaces after ab return to column 1, so c replaces a and b stays.
    TermWrite("ab\b\bc");
    EXPECT_EQ(Trimmed(1), "cb");
    TermWrite("\r\b\b");
    EXPECT_EQ(TermGetCol(), 1) << "BS in column 1 stays";
    // Only backspace, carriage return and line feed act; these three bytes are stored as ordinary
    // characters from column 1 on.
    TermWrite("\x07\x1b\t");
    EXPECT_EQ(Row(1).substr(0, 3), "\x07\x1b\t") << "other control bytes are characters";
    TermWrite("\r\n\n");
    EXPECT_EQ(TermGetRow(), 3);
    EXPECT_EQ(TermGetCol(), 1);
}

TEST_F(TermScreenTest, Colours) {
    struct Case { const char *what; int fg, bg; int attr; };
    // Colours of 16 and up set blink, so 17 gives foreground 1 with bit 0x80; the background keeps
    // three bits, so 12 becomes 4 and with foreground 2 gives 0x42.
    const Case cases[] = {
        {"blue with blink", 17, 0, 0x81},
        {"bright white on red", 15, 4, 0x4F},
        {"background takes three bits", 2, 12, 0x42},
    };
    for (const Case &c : cases) {
        TermSetAttr(0x07);
        TermSetFg(c.fg);
        TermSetBg(c.bg);
        EXPECT_EQ(TermGetAttr(), c.attr) << c.what;
    }
    TermSetAttr(0x07);
    TermSetFg(17);
    TermSetFg(1);
    EXPECT_EQ(TermGetAttr(), 0x01) << "a colour below 16 clears blink";
    // Background 3 with foreground 1 gives 0x31, and clear fills every cell with it, checked here
    // at the last cell.
    TermSetBg(3);
    TermClear();
    EXPECT_EQ(AttrAt(24, 80), 0x31) << "clear blanks in the current attribute";
}

TEST_F(TermScreenTest, ScrollOperations) {
    Number(24);
    // Scrolling rows 2..4 up one moves r3 and r4 up a row and blanks row 4; rows outside the range
    // stay.
    TermScrollUp(2, 4, 1);
    EXPECT_EQ(Trimmed(1), "r1");
    EXPECT_EQ(Trimmed(2), "r3");
    EXPECT_EQ(Trimmed(3), "r4");
    EXPECT_EQ(Trimmed(4), "");
    EXPECT_EQ(Trimmed(5), "r5");
    // Scrolling rows 20..24 down two blanks rows 20 and 21 and moves r20..r22 to rows 22..24,
    // dropping r23 and r24.
    TermScrollDown(20, 24, 2);
    EXPECT_EQ(Trimmed(19), "r19");
    EXPECT_EQ(Trimmed(20), "");
    EXPECT_EQ(Trimmed(21), "");
    EXPECT_EQ(Trimmed(22), "r20");
    EXPECT_EQ(Trimmed(24), "r22");
    // A count of 1000, far beyond the 24 rows, leaves every row blank.
    TermScrollUp(1, 24, 1000);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(Trimmed(r), "") << r;
}

TEST_F(TermScreenTest, NonsenseRegionsStayInsideTheScreen) {
    struct Case { int top, bottom, origin; };
    // Zero, negative, reversed, off-screen and extreme int bounds; with each, out-of-range gotos,
    // writes, line feeds and scrolls must keep the cursor within rows 1..24 and columns 1..81.
    const Case cases[] = {{0, 0, 1}, {-5, 99, 1}, {30, 40, 0}, {20, 3, 1}, {24, 24, 1},
                          {0, 99, 0}, {-2147483647, 2147483647, 1}};
    for (const Case &c : cases) {
        TermSetRegion(c.top, c.bottom, c.origin);
        for (int y : {-100, 0, 1, 12, 24, 25, 1000}) {
            TermGotoXY(y, y);
            TermWrite("xy\n\n\n");
            TermScrollUp(c.top, c.bottom, 3);
            TermScrollDown(c.top, c.bottom, 2);
            EXPECT_GE(TermScreen.row, 1);
            EXPECT_LE(TermScreen.row, 24);
            EXPECT_GE(TermGetCol(), 1);
            EXPECT_LE(TermGetCol(), 81);
        }
    }
}

TEST_F(TermScreenTest, DirtySpanCoversEveryChangeAndPaintClearsIt) {
    TermGotoXY(3, 2);
    TermWrite("A");
    // Row 2, column 3 starts at byte 160 + 2 * 2 = 164; the span runs from its character to its
    // attribute, both ends inclusive.
    EXPECT_EQ(TermScreen.dirtyStart, 160 + 4);
    EXPECT_EQ(TermScreen.dirtyEnd, 160 + 5);
    TermGotoXY(80, 20);
    TermWrite("Z");
    EXPECT_EQ(TermScreen.dirtyStart, 164);
    // The span grows to cover both writes, keeping the first start and ending at the attribute
    // byte of row 20, column 80: 19 * 160 + 79 * 2 + 1.
    EXPECT_EQ(TermScreen.dirtyEnd, 19 * 160 + 159);
    TermPaint();
    EXPECT_FALSE(TermIsDirty());
    EXPECT_EQ(Console().CharAt(1, 2), 'A');
    EXPECT_EQ(Console().CharAt(19, 79), 'Z');
    TermGotoXY(1, 1);
    EXPECT_FALSE(TermIsDirty()) << "a cursor move changes no cells";
}

TEST_F(TermScreenTest, GrowingWithoutFreeReallocates) {
    // TermInit without TermFree reallocates for 49 rows; size may be larger than the rows need.
    TermInit(49);
    EXPECT_EQ(TermScreen.rows, 49);
    EXPECT_GE(TermScreen.size, 49 * 160);
    TermGotoXY(1, 49);
    TermWrite("last");
    EXPECT_EQ(Trimmed(49), "last");
    TermInit(24);
    EXPECT_EQ(TermScreen.rows, 24);
}

TEST_F(TermScreenTest, NothingHappensWithoutCells) {
    // With the cells freed every call changes nothing and paints nothing; the closing TermInit
    // gives the cells back.
    TermFree();
    TermWrite("abc\n");
    TermGotoXY(5, 5);
    TermClear();
    TermScrollUp(1, 24, 1);
    TermPaint();
    EXPECT_FALSE(TermIsDirty());
    TermInit(24);
}

TEST_F(TermScreenTest, ScrollPaintsAtOnceOnlyWithASmallBacklog) {
    TermGotoXY(1, 24);
    TermPaint();
    // The hook reports the receive backlog: at 5000 the scroll is left dirty for the repaint
    // thread, at 10 the line feed is painted at once.
    static long backlog = 0;
    TermReceiveBacklog = [] { return backlog; };
    backlog = 5000;
    TermWrite("\nbusy");
    EXPECT_TRUE(TermIsDirty()) << "a large backlog leaves painting to the repaint thread";
    TermPaint();
    backlog = 10;
    TermWrite("\nquiet");
    // Console row 23 is the last terminal row; quiet starts at 0-based column 4, where busy ended,
    // because the line feed keeps the column.
    EXPECT_EQ(Console().RowText(23).substr(4, 1), "q") << "LF keeps the column";
    EXPECT_EQ(Console().RowText(22).substr(0, 4), "busy");
    TermReceiveBacklog = nullptr;
}

// The repaint thread sleeps while nothing changes; a cursor that moves without changing a cell
// must wake it, or the move shows only when the sleep runs out.
TEST_F(TermScreenTest, CursorMovesWakeTheSleepingPainter) {
    struct Case { const char *what; void (*move)(); };
    const Case cases[] = {
        {"goto", [] { TermGotoXY(10, 12); }},
        {"carriage return", [] { TermWrite("\r"); }},
        {"backspace", [] { TermWrite("\b"); }},
        {"line feed", [] { TermWrite("\n"); }},
    };
    for (const Case &c : cases) {
        // Each move starts from a painted, clean screen, so only the move itself can end the wait.
        TermGotoXY(5, 5);
        TermPaint();
        std::thread mover(c.move);
        bool woken = TermWaitDirty(20000);
        mover.join();
        EXPECT_TRUE(woken) << c.what;
    }
}

// A writer that never stops must not keep the painter out.
TEST_F(TermScreenTest, PainterIsNotStarvedByABusyWriter) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) TermWrite("busy writer text ");
    });
    int painted = 0;
    // All 200 paints must finish while the writer keeps changing the screen; the final paint after
    // the writer stops must leave the console equal to the buffer.
    for (int i = 0; i < 200; ++i) {
        TermPaint();
        ++painted;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(painted, 200);
    TermPaint();
    EXPECT_FALSE(TermIsDirty());
    for (int r = 0; r < 24; ++r) {
        std::string shown = Console().RowText(r);
        EXPECT_EQ(shown, Row(r + 1)) << "row " << r;
    }
}


// A paint copies the rows that changed, not the span between the first and the last change:
// a row between them that something else drew on the console keeps it.
TEST_F(TermScreenTest, PaintCopiesOnlyTheRowsThatChanged) {
    TermPaint();
    const uint8_t menu[6] = {'M', 0x70, 'E', 0x70, 'N', 0x70};
    // WriteCells puts MEN in attribute 0x70 straight onto console row 9, beside TermScreen, so
    // only a paint of that row could erase it.
    WriteCells(menu, sizeof menu, 9, 0);
    TermGotoXY(1, 2);
    TermWrite("top");
    TermGotoXY(1, 20);
    TermWrite("bottom");
    TermPaint();
    EXPECT_EQ(Console().RowText(1).substr(0, 3), "top");
    EXPECT_EQ(Console().RowText(19).substr(0, 6), "bottom");
    EXPECT_EQ(Console().RowText(9).substr(0, 3), "MEN") << "an unchanged row is not painted over";
    EXPECT_EQ(Console().AttrAt(9, 0), 0x70);
    // Scrolling the whole screen changes every row, so console row 9 is painted with the
    // terminal's own row 10, which is blank.
    TermScrollUp(1, 24, 1);
    TermPaint();
    EXPECT_EQ(Console().RowText(0).substr(0, 3), "top") << "a scroll changes every row of it";
    EXPECT_EQ(Console().RowText(9), std::string(80, ' '));
}

// The repaint thread, writing for everyone: however the writes fall, once they stop the console
// shows exactly the cells of TermScreen and nothing is left to write.
TEST_F(TermScreenTest, RepaintPassesLeaveTheConsoleEqualToTheScreen) {
    std::atomic<bool> stop{false};
    // The console is given TermWakePainter, and the thread loops TermRepaintPass until stop is
    // set.
    ConsoleSetPainter(TermWakePainter);
    std::thread painter([&] {
        while (!stop.load()) TermRepaintPass();
    });
    TermSetRegion(1, 24, 0);
    for (int i = 0; i < 3000; ++i) {
        TermSetFg(i % 16);
        TermWrite(("line " + std::to_string(i) + " of the burst\r\n").c_str());
        // A changing foreground and a clear every 700 lines give the painter changes to both
        // characters and attributes across the whole screen.
        if (i % 700 == 0) TermClear();
    }
    TermWrite("last");
    bool shown = false;
    // Polls for up to about ten seconds until the final text is shown, nothing is dirty and the
    // console has no output pending.
    for (int i = 0; i < 1000 && !shown; ++i) {
        shown = Console().RowText(23).substr(0, 4) == "last" && !TermIsDirty() &&
                !ConsoleOutputPending();
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    TermGotoXY(1, 1);  // wakes the painter to see the stop
    painter.join();
    ConsoleSetPainter(nullptr);
    ASSERT_TRUE(shown);
    // Console rows are 0-based and buffer rows 1-based; every character and every attribute must
    // match.
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(Console().RowText(r), Row(r + 1)) << "row " << r;
        for (int c = 0; c < 80; ++c) ASSERT_EQ(Console().AttrAt(r, c), AttrAt(r + 1, c + 1));
    }
}

}  // namespace
