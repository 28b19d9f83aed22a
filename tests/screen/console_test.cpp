/*
 * Tests the console layer, which keeps its own grid of character and attribute cells, a text
 * window with a 1-based cursor, a current attribute and keyboard input, and draws through whatever
 * backend is attached. A MemoryConsole stands in for the terminal and records cells, cursor,
 * bells, flushes, keys, title and suspension, so each test can compare window-relative console
 * calls with 0-based backend rows and columns. The fixture attaches that backend before any other
 * call and detaches it at the end. The later tests cover the painter mode, where writes inside a
 * batch change cells at once but reach the terminal only through ConsoleShowPending or a write a
 * frame after the last one.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/term/console_memory.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 25);
        SetTextAttr(7);
        ClearWindow();
        ScrollOnWrite = true;
    }
    void TearDown() override { ConsoleAttach(nullptr); }

    // Row text from the backend (what the user sees), trailing blanks dropped.
    std::string Row(int row)  // 1-based
    {
        std::string text = mem.RowText(row - 1);
        // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives
        // an empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    MemoryConsole mem;
};

TEST_F(ConsoleTest, WindowCoordinatesAreRelativeAndOutputStaysInside)
{
    // Window column 1, row 1 is backend row 5, column 10 (0-based). After "abc" the window cursor
    // is at column 4 and the backend cursor at column 10 + 3 = 13.
    SetTextWindow(11, 6, 20, 8);
    SetTextAttr(0x1E);
    ConsolePuts("abc");
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_EQ(mem.CharAt(5, 10), 'a');
    EXPECT_EQ(mem.AttrAt(5, 10), 0x1E);
    EXPECT_EQ(mem.CursorRow(), 5);
    EXPECT_EQ(mem.CursorCol(), 13);

    GotoXY(10, 3);
    // The window's bottom-right cell: writing there moves past the right edge to column 1 of a row
    // below the window, so the window scrolls up one row and its first row is lost.
    ConsolePutChar('Z');
    // Wrapped to the window's left column, still on its last row (scrolled).
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 3);
    EXPECT_EQ(mem.CharAt(6, 19), 'Z');
    EXPECT_EQ(mem.CharAt(7, 19), ' ');
    EXPECT_EQ(mem.CharAt(4, 10), ' ') << "nothing above the window moved";
    EXPECT_EQ(mem.CharAt(5, 10), ' ') << "the first row scrolled out";

    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.winLeft, 11);
    EXPECT_EQ(info.winTop, 6);
    EXPECT_EQ(info.winRight, 20);
    EXPECT_EQ(info.winBottom, 8);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(info.normalAttribute, 7);
    EXPECT_EQ(info.screenHeight, 25);
    EXPECT_EQ(info.screenWidth, 80);
}

TEST_F(ConsoleTest, InvalidWindowsAndPositionsAreIgnored)
{
    SetTextWindow(5, 5, 30, 10);
    GotoXY(3, 2);
    struct Rect { int l, t, r, b; const char *what; };
    // Every rectangle here breaks a bound or reverses an edge; each must leave the window and the
    // cursor exactly as they were.
    const Rect bad[] = {
        {0, 1, 80, 25, "left 0"}, {1, 0, 80, 25, "top 0"}, {1, 1, 81, 25, "right 81"},
        {1, 1, 80, 26, "bottom below the screen"}, {20, 1, 10, 25, "left after right"},
        {1, 10, 80, 5, "top below bottom"},
    };
    for (const Rect &r : bad) {
        SetTextWindow(r.l, r.t, r.r, r.b);
        TextInfo info;
        GetTextInfo(info);
        EXPECT_EQ(info.winLeft, 5) << r.what;
        EXPECT_EQ(info.winBottom, 10) << r.what;
        EXPECT_EQ(info.curX, 3) << r.what;
        EXPECT_EQ(info.curY, 2) << r.what;
    }
    // The window is 26 columns by 6 rows, so column 27 or row 7 is outside it, while (26, 6), its
    // bottom-right cell, is accepted.
    const int badPositions[][2] = {{0, 1}, {1, 0}, {27, 1}, {1, 7}, {-3, -3}};
    for (auto &p : badPositions) {
        GotoXY(p[0], p[1]);
        EXPECT_EQ(WhereX(), 3);
        EXPECT_EQ(WhereY(), 2);
    }
    GotoXY(26, 6);
    EXPECT_EQ(WhereX(), 26);
    EXPECT_EQ(WhereY(), 6);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor)
{
    SetTextWindow(1, 1, 80, 24);
    ConsolePuts("Hello\n");
    EXPECT_EQ(WhereX(), 6) << "LF alone keeps the column";
    EXPECT_EQ(WhereY(), 2);
    // CR returns to column 1, "AB" is written, BS steps back over B, 'C' overwrites it giving
    // "AC", and BEL rings without printing.
    ConsolePuts("\rAB\bC\a");
    EXPECT_EQ(Row(2), "AC");
    EXPECT_EQ(mem.Bells(), 1);
    ConsolePuts("\r\b");
    EXPECT_EQ(WhereX(), 1) << "BS stops at the left edge";
    // Returns the count of characters formatted: "Vantorel 21\r\n" is 13. The text overwrites row
    // 2 because the previous CR left the cursor at its start.
    EXPECT_EQ(ConsolePrintf("%s %d\r\n", "Vantorel", 21), 13);
    EXPECT_EQ(Row(2), "Vantorel 21");
    EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, ScrollOnlyWhenScrollOnWrite)
{
    SetTextWindow(1, 1, 80, 3);
    // In a 3-row window, four lines scroll "one" out; row 4 lies outside the window and stays
    // blank.
    ConsolePuts("one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(Row(1), "two");
    EXPECT_EQ(Row(2), "three");
    EXPECT_EQ(Row(3), "four");
    EXPECT_EQ(Row(4), "");

    ScrollOnWrite = false;
    // Without scrolling, CR LF on the last row stays on row 3, so "five" overwrites "four".
    ConsolePuts("\r\nfive");
    EXPECT_EQ(Row(1), "two") << "no scroll: the last row is written over";
    EXPECT_EQ(Row(3), "five");
}

TEST_F(ConsoleTest, LongTextWrapsAtTheRightEdge)
{
    std::string eighty(80, 'x');
    // The 81st character wraps to row 2, column 1, so after "yz" the cursor is at column 3.
    ConsolePuts((eighty + "yz").c_str());
    EXPECT_EQ(Row(1), eighty);
    EXPECT_EQ(Row(2), "yz");
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, ColourOperationsTakeTheirBits)
{
    // The cases show the attribute layout: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
    // In the first case, 0x47 keeps background 0x40 and takes 0x0E and blink 0x80 from 0x8E,
    // giving 0xCE. In the fourth case, 0xFF contributes only 0x70 as background.
    struct Case { void (*op)(int); int start, arg, want; const char *what; };
    const Case cases[] = {
        {SetTextColor, 0x47, 0x8E, 0xCE, "foreground takes bits 0-3 and blink"},
        {SetTextColor, 0xC7, 0x72, 0x42, "background bits of the colour are dropped"},
        {SetTextBackground, 0x8E, 0x03, 0xBE, "background takes bits 0-2"},
        {SetTextBackground, 0x0E, 0xFF, 0x7E, "blink never comes from a background"},
        {SetTextAttr, 0x0E, 0x9F, 0x9F, "the whole attribute"},
    };
    for (const Case &c : cases) {
        SetTextAttr(c.start);
        c.op(c.arg);
        TextInfo info;
        GetTextInfo(info);
        EXPECT_EQ(info.attribute, c.want) << c.what;
    }
}

TEST_F(ConsoleTest, ClearOperations)
{
    // Five 31-character lines fill screen rows 1 to 5.
    for (int i = 0; i < 5; ++i)
        ConsolePuts("0123456789012345678901234567890\r\n");
    SetTextWindow(11, 2, 20, 4);
    SetTextAttr(0x20);
    // Window column 4, row 2 is screen column 14, row 3. ClearToEol blanks only to the window's
    // right edge (screen column 20) in attribute 0x20 and leaves the cursor where it was.
    GotoXY(4, 2);
    ClearToEol();
    EXPECT_EQ(Row(3), "0123456789012       01234567890");
    EXPECT_EQ(mem.AttrAt(2, 13), 0x20);
    EXPECT_EQ(mem.AttrAt(2, 12), 7);
    EXPECT_EQ(WhereX(), 4);

    GotoXY(6, 1);
    // Clears the whole window row, screen columns 11 to 20 of row 2, and keeps the cursor.
    ClearLine();
    EXPECT_EQ(Row(2), "0123456789          01234567890");
    EXPECT_EQ(WhereX(), 6);
    EXPECT_EQ(WhereY(), 1);

    // Only the window's rows 2 to 4 are blanked, in the current attribute; row 5 lies outside the
    // window and is untouched, and the cursor goes home.
    ClearWindow();
    EXPECT_EQ(Row(4), "0123456789          01234567890");
    EXPECT_EQ(Row(5), "0123456789012345678901234567890");
    EXPECT_EQ(mem.AttrAt(3, 19), 0x20);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, SaveAndRestoreReadBackExactlyWhatWasWritten)
{
    std::vector<uint8_t> picture;
    for (int i = 0; i < 80 * 25; ++i) {
        // Cell i gets character i*7 and attribute i*13, both taken modulo 256.
        picture.push_back(uint8_t(i * 7));  // every byte value, control glyphs included
        picture.push_back(uint8_t(i * 13));
    }
    WriteCells(picture.data(), picture.size(), 0, 0);

    uint8_t saved[6 * 3 * 2];
    // SaveRect takes 1-based screen left, top, right, bottom and copies character/attribute pairs
    // row by row. Here 6 by 3 cells make 36 bytes, and screen cell (col, row) sits at byte
    // ((row-1)*80 + col-1)*2.
    SaveRect(10, 4, 15, 6, saved);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col) {
            size_t screen = ((3 + row) * 80 + 9 + col) * 2;
            EXPECT_EQ(saved[(row * 6 + col) * 2], picture[screen]);
            EXPECT_EQ(saved[(row * 6 + col) * 2 + 1], picture[screen + 1]);
        }

    ClearWindow();
    // Restoring the saved cells elsewhere and saving them again must give the same bytes; the cell
    // left of the rectangle is still blank from ClearWindow.
    RestoreRect(70, 20, 75, 22, saved);
    uint8_t again[sizeof saved];
    SaveRect(70, 20, 75, 22, again);
    EXPECT_EQ(std::vector<uint8_t>(saved, saved + sizeof saved),
              std::vector<uint8_t>(again, again + sizeof again));
    EXPECT_EQ(mem.CharAt(19, 69), saved[0]);
    EXPECT_EQ(mem.AttrAt(21, 74), saved[sizeof saved - 1]);
    EXPECT_EQ(mem.CharAt(19, 68), ' ');

    uint8_t untouched[4] = {1, 2, 3, 4};
    // Column 81 and row 26 lie off the 80 by 25 screen, so neither call writes to the buffer.
    SaveRect(79, 1, 81, 1, untouched);
    SaveRect(1, 25, 1, 26, untouched);
    EXPECT_EQ(untouched[0], 1) << "a rectangle off the screen is ignored";
}

TEST_F(ConsoleTest, WriteCellsContinuesOnTheNextRowsAndStopsAtTheEnd)
{
    uint8_t cells[] = {'A', 0x1F, 'B', 0x2F, 'C', 0x3F};
    // WriteCells takes 0-based row and column; the third cell runs past column 79 and continues at
    // column 0 of the next row.
    WriteCells(cells, sizeof cells, 4, 78);
    EXPECT_EQ(mem.CharAt(4, 78), 'A');
    EXPECT_EQ(mem.CharAt(4, 79), 'B');
    EXPECT_EQ(mem.CharAt(5, 0), 'C');
    EXPECT_EQ(mem.AttrAt(5, 0), 0x3F);
    // At the screen's last cell only the first pair fits; the rest is dropped instead of running
    // past the screen.
    WriteCells(cells, sizeof cells, 24, 79);
    EXPECT_EQ(mem.CharAt(24, 79), 'A');
    uint8_t back[2];
    // 1-based (80, 25) is the same cell as 0-based (24, 79).
    SaveRect(80, 25, 80, 25, back);
    EXPECT_EQ(back[0], 'A');
    EXPECT_EQ(back[1], 0x1F);
}

TEST_F(ConsoleTest, TextModesChangeTheRows)
{
    // The tall mode gives 50 rows here and stretches the window to them. Once SetConsoleRows(43)
    // is called, it gives 43 instead; TEXT_MODE_REMEMBERED then returns to 25.
    SetTextMode(TEXT_MODE_TALL);
    EXPECT_EQ(ConsoleRows(), 50);
    EXPECT_EQ(mem.Rows(), 50);
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.currentMode, TEXT_MODE_TALL);
    EXPECT_EQ(info.winBottom, 50);
    SetTextMode(TEXT_MODE_25);
    EXPECT_EQ(ConsoleRows(), 25);
    SetConsoleRows(43);
    SetTextMode(TEXT_MODE_25);
    SetTextMode(TEXT_MODE_TALL);
    EXPECT_EQ(ConsoleRows(), 43) << "the tall mode gives the rows the screen was said to have";
    SetTextMode(TEXT_MODE_REMEMBERED);
    EXPECT_EQ(ConsoleRows(), 25);
}

TEST_F(ConsoleTest, CursorShapeAndHardwareCursor)
{
    SetCursorShape(CURSOR_UNDERLINE);
    EXPECT_EQ(mem.CursorShape(), CURSOR_UNDERLINE);
    // Shape 7 is not taken, and the underline stays.
    SetCursorShape(7);
    EXPECT_EQ(mem.CursorShape(), CURSOR_UNDERLINE);
    SetHardwareCursor(23, 79);
    EXPECT_EQ(mem.CursorRow(), 23);
    EXPECT_EQ(mem.CursorCol(), 79);
    EXPECT_EQ(WhereX(), 1) << "the text cursor stays";
    // Row 25 lies past the last row (24), so the hardware cursor stays at row 23.
    SetHardwareCursor(25, 0);
    EXPECT_EQ(mem.CursorRow(), 23);
}

TEST_F(ConsoleTest, ExtendedKeysArriveInTwoSteps)
{
    // A key code is scan code times 256 plus character. A code whose character byte is 0 or 0xE0
    // is read as two GetKey calls, 0 and then the scan code, while PeekKeyCode shows the whole
    // code until both halves are taken and 0 when no key is waiting.
    mem.PushKey(0x3B00);   // F1
    mem.PushKey(0x1E61);   // a
    mem.PushKey(0x48E0);   // grey Up as an enhanced keyboard reports it
    EXPECT_EQ(PeekKeyCode(), 0x3B00);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(PeekKeyCode(), 0x3B00) << "the second half is still waiting";
    EXPECT_EQ(GetKey(), 0x3B);
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 0x48);
    EXPECT_EQ(PeekKeyCode(), 0);
}

TEST_F(ConsoleTest, KeyReadsWithoutAndWithWaiting)
{
    int ch = -1, scan = -1;
    // With no key waiting, TryReadKey returns 0 and a wait of 0 returns 0 at once.
    EXPECT_EQ(TryReadKey(ch, scan), 0);
    EXPECT_EQ(WaitKeyCodeFor(0), 0);
    mem.PushKey(0x2E03);
    EXPECT_EQ(PeekKeyCode(), 0x2E03);
    // TryReadKey splits the code: the low byte goes to ch, the high byte to scan.
    EXPECT_NE(TryReadKey(ch, scan), 0);
    EXPECT_EQ(ch, 0x03);
    EXPECT_EQ(scan, 0x2E);
    mem.PushKey(0x011B);
    EXPECT_EQ(WaitKeyCodeFor(1000), 0x011B);

    std::thread typist([this] { mem.PushKey(0x1C0D); });
    // WaitKeyCode blocks until the other thread pushes Enter.
    EXPECT_EQ(WaitKeyCode(), 0x1C0D);
    typist.join();
}

TEST_F(ConsoleTest, KeyWaitDoesNotHoldUpOutput)
{
    std::thread waiter([] { EXPECT_EQ(WaitKeyCode(), 0x3920); });
    // While the waiter blocks in the backend, output and peeks go on.
    for (int i = 0; i < 200; ++i) {
        ConsolePuts("status ");
        EXPECT_EQ(PeekKeyCode(), 0);
    }
    mem.PushKey(0x3920);
    waiter.join();
}

TEST_F(ConsoleTest, ConcurrentWritersKeepEveryCellWhole)
{
    SetTextWindow(1, 1, 80, 10);
    std::vector<std::thread> writers;
    // Three threads each write full rows (row 12 + t, attribute t + 1) and print inside the 10-row
    // window at once. Afterwards each row must hold only its own thread's letters and attribute.
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                uint8_t row[160];
                for (int c = 0; c < 80; ++c) {
                    row[2 * c] = uint8_t('a' + t);
                    row[2 * c + 1] = uint8_t(t + 1);
                }
                WriteCells(row, sizeof row, 12 + t, 0);
                ConsolePrintf("%c", 'A' + t);
            }
        });
    for (auto &w : writers)
        w.join();
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(mem.RowText(12 + t), std::string(80, char('a' + t)));
        EXPECT_EQ(mem.AttrAt(12 + t, 40), t + 1);
    }
    uint8_t shadow[80 * 2];
    // Screen row 15 (1-based) is backend row 14, the third thread's row.
    SaveRect(1, 15, 80, 15, shadow);
    EXPECT_EQ(shadow[0], 'c');
}

// Once the repaint thread writes to the terminal, output within a frame of the last write only
// wakes it, and one write then shows all of it; a lone change a frame or more later shows itself
// without waking anyone. Cells that already show what they are to show cost nothing.
TEST_F(ConsoleTest, WithAPainterOutputWaitsForOneWriteAndUnchangedCellsCostNothing)
{
    // Static, so the lambda passed to ConsoleSetPainter can count wakes without capturing
    // anything.
    static int wakes = 0;
    wakes = 0;
    ConsoleSetPainter([] { ++wakes; });
    int flushes = mem.Flushes();
    uint8_t cells[4] = {'o', 0x1E, 'k', 0x1E};
    {
        // Inside the batch every write changes the cells at once but only wakes the painter; the
        // terminal is written when ConsoleShowPending runs, once for all of it.
        ConsoleBatch batch;  // as a paint of TermScreen, or a burst within one frame
        ConsolePuts("first");
        GotoXY(1, 3);
        ConsolePuts("second");
        WriteCells(cells, sizeof cells, 5, 0);
    }
    EXPECT_EQ(Row(1), "first") << "the cells change at once";
    EXPECT_EQ(Row(6), "ok");
    EXPECT_EQ(mem.Flushes(), flushes) << "nothing written to the terminal yet";
    EXPECT_GT(wakes, 0);
    EXPECT_TRUE(ConsoleOutputPending());
    ConsoleShowPending();
    EXPECT_EQ(mem.Flushes(), flushes + 1);
    EXPECT_FALSE(ConsoleOutputPending());
    ConsoleShowPending();
    EXPECT_EQ(mem.Flushes(), flushes + 1) << "nothing pending, nothing written";

    wakes = 0;
    // Writes 'o' and 'k' with 0x1E to screen row 6, columns 1 and 2, which already hold exactly
    // those cells, so nothing becomes pending and the painter is not woken.
    RestoreRect(1, 6, 2, 6, cells);
    EXPECT_EQ(wakes, 0) << "the same cells again change nothing";
    EXPECT_FALSE(ConsoleOutputPending());

    // Sleeping past one frame since the last terminal write makes the next single write flush by
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(ConsoleFrameMs + 5));
    ConsolePuts("!");
    EXPECT_EQ(mem.Flushes(), flushes + 2) << "a frame after the last write a change shows itself";
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(ConsoleOutputPending());

    {
        ConsoleBatch batch;
        ConsolePuts("?");
    }
    // Removing the painter flushes the batch left pending; from then on each call writes to the
    // terminal itself.
    ConsoleSetPainter(nullptr);
    EXPECT_EQ(mem.Flushes(), flushes + 3) << "what was pending is shown when the painter goes";
    ConsolePuts("?");
    EXPECT_EQ(mem.Flushes(), flushes + 4) << "without a painter every operation shows itself";
}

TEST_F(ConsoleTest, AttachShowsTheCellsKeptSoFar)
{
    ConsolePuts("kept");
    MemoryConsole other;
    // Attaching a new backend repaints the cells the console has kept, and title, suspend and
    // resume then go to that backend.
    ConsoleAttach(&other);
    EXPECT_EQ(other.RowText(0).substr(0, 4), "kept");
    ConsoleSetTitle("Vantorel");
    EXPECT_EQ(other.Title(), "Vantorel");
    ConsoleSuspend();
    EXPECT_TRUE(other.Suspended());
    ConsoleResume();
    EXPECT_FALSE(other.Suspended());
    // Reattaches mem before other goes out of scope, so the console does not keep a pointer to a
    // destroyed backend.
    ConsoleAttach(&mem);
}

}  // namespace
