/*
 * Tests the window stack, saved screens, message boxes, status text, key waits and small helpers
 * on the memory console of ScreenTest. Most cases paint a known background, open something over
 * it, read characters and attributes back and then check that closing returns the screen exactly
 * as it was. Windows nest up to six deep, and the text window, attribute and cursor follow the
 * innermost until it is closed. The last cases cover number formatting, file checks and the abort
 * path, which ends the program in a child process.
 */
#include "screen/windows.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "screen/message_box.h"
#include "screen/term_screen.h"
#include "session/wiring.h"
#include "windows_fixture.h"

namespace {

class WindowsTest : public ScreenTest {
protected:
    // Rows of 'x' in attribute 7, with columns 31-40 of every row in attribute 0x17.
    void Background()
    {
        // Every cell gets x, so any cell a window changes or fails to restore shows at once;
        // columns 31-40 get 0x17 so the shadow can be seen acting on two different attributes.
        for (int y = 1; y <= 25; y++)
            for (int x = 1; x <= 80; x++)
                FillCells(x, y, 1, 'x', x >= 31 && x <= 40 ? 0x17 : 0x07);
    }
};

TEST_F(WindowsTest, FramedWindowWithShadowAndTitle)
{
    Background();
    GotoXY(5, 7);
    const std::string before = Screen();
    // OpenWindow returns the new depth; 15 on 1 inside gives attribute 0x1F and 14 on 4 for the
    // frame gives 0x4E.
    ASSERT_EQ(OpenWindow(10, 5, 30, 9, 15, 1, 14, 4, "Test", 1), 1);

    // The frame spans columns 10..30; column 9 and the columns past it keep the background x.
    EXPECT_EQ(Cols(5, 9, 33), "x\xD5\xCD\xCD\xCD\xCD Test \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8xxx");
    for (int y = 6; y <= 8; y++)
        EXPECT_EQ(Cols(y, 9, 33), "x\xB3                   \xB3xxx") << y;
    EXPECT_EQ(Cols(9, 9, 33),
              "x\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBExxx");
    // The shadow changes only attributes, so row 10 under the bottom shadow still reads x.
    EXPECT_EQ(Cols(10, 9, 33), std::string(25, 'x')) << "the shadow keeps the characters";

    const std::map<uint8_t, char> legend = {{0x07, '.'}, {0x17, 'b'}, {0x4E, 'f'},
                                            {0x1F, 't'}, {0x08, 's'}};
    // Shadow: two columns right of the frame from the row below the top, and the row below the
    // frame from its third column on; 0x17 under it becomes 7, 7 becomes 8.
    EXPECT_EQ(AttrRow(5, 9, 33, legend), "." + std::string(21, 'f') + "bbb");
    for (int y = 6; y <= 8; y++)
        EXPECT_EQ(AttrRow(y, 9, 33, legend), ".f" + std::string(19, 't') + "f..b") << y;
    EXPECT_EQ(AttrRow(9, 9, 33, legend), "." + std::string(21, 'f') + "..b");
    // The bottom shadow on row 10 runs from column 12 to 32: columns 12..30 turn 7 into 8 and
    // columns 31..32 turn 0x17 into 7.
    EXPECT_EQ(AttrRow(10, 9, 33, legend), "..." + std::string(19, 's') + "..b");

    // The text window is inside the frame, cleared, cursor home.
    TextInfo info;
    // The text window lies one cell inside the frame, 11..29 by 6..8, in the inner colours.
    GetTextInfo(info);
    EXPECT_EQ(info.winLeft, 11);
    EXPECT_EQ(info.winTop, 6);
    EXPECT_EQ(info.winRight, 29);
    EXPECT_EQ(info.winBottom, 8);
    EXPECT_EQ(info.attribute, 0x1F);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);

    ConsolePuts("hello");
    EXPECT_EQ(Cols(6, 11, 15), "hello");

    // Closing restores every covered cell, the full-screen text window, attribute 7 and the cursor
    // at 5,7.
    CloseWindow();
    EXPECT_EQ(Screen(), before) << "every covered cell comes back";
    GetTextInfo(info);
    EXPECT_EQ(info.winLeft, 1);
    EXPECT_EQ(info.winBottom, 25);
    EXPECT_EQ(info.attribute, 0x07);
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 7);
    EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(WindowsTest, ShadowSwapsNormalAndDimAttributes)
{
    Background();
    // The right shadow of this window falls on columns 31-32 (attribute 0x17).
    OpenWindow(20, 10, 30, 14, 7, 0, 7, 0, "", 1);
    EXPECT_EQ(Attr(31, 11), 0x07) << "0x17 under the shadow becomes 7";
    EXPECT_EQ(Attr(22, 15), 0x08) << "7 under the shadow becomes 8";
    EXPECT_EQ(Attr(21, 15), 0x07) << "the bottom shadow starts two columns in";
    CloseWindow();
    EXPECT_EQ(Attr(31, 11), 0x17);
    EXPECT_EQ(Attr(22, 15), 0x07);
}

TEST_F(WindowsTest, WindowWithoutShadowLeavesItsSurroundings)
{
    Background();
    // Shadow flag 0 leaves row 5 and every attribute around the frame untouched.
    OpenWindow(1, 1, 80, 4, 15, 7, 15, 7, "Number detected", 0);
    EXPECT_EQ(Cols(1, 1, 24), "\xD5\xCD\xCD\xCD\xCD Number detected \xCD\xCD");
    EXPECT_EQ(Cols(1, 79, 80), "\xCD\xB8");
    EXPECT_EQ(Cols(5, 1, 80), std::string(80, 'x'));
    EXPECT_EQ(Attr(3, 5), 0x07);
    CloseWindow();
}

TEST_F(WindowsTest, StackHoldsSixWindowsAndRefusesTheSeventh)
{
    Background();
    const std::string before = Screen();
    // Each open returns the depth, 1 through 6; the seventh returns -1 and draws nothing.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(OpenWindow(2 + i, 2 + i, 40 + i, 12 + i, 7, 0, 7, 0, "w", 1), i + 1);
    const std::string six = Screen();
    EXPECT_EQ(OpenWindow(50, 2, 70, 8, 7, 0, 7, 0, "seventh", 1), -1);
    EXPECT_EQ(Screen(), six) << "a refused window draws nothing";
    // The close that pairs with the refused open closes nothing, so the six windows stay open and
    // the screen is unchanged.
    CloseWindow();   // the refused one
    EXPECT_EQ(Screen(), six);
    EXPECT_EQ(WindowDepth(), 6);
    for (int i = 0; i < 6; i++)
        CloseWindow();
    EXPECT_EQ(Screen(), before);
    CloseWindow();   // one too many: nothing happens
    EXPECT_EQ(Screen(), before);
}

TEST_F(WindowsTest, SaveAndRestoreScreenBringBackCellsWindowAndCursor)
{
    Background();
    SetTextWindow(3, 4, 60, 20);
    SetTextAttr(0x1E);
    GotoXY(7, 9);
    const std::string before = Screen();
    SavedScreen saved;
    // SaveScreen keeps the cells together with the text window, attribute and cursor;
    // RestoreScreen brings all of them back and empties saved.cells.
    SaveScreen(saved);
    SetTextWindow(1, 1, 80, 25);
    SetTextAttr(0x40);
    ClearWindow();
    ConsolePuts("scribble");
    RestoreScreen(saved);
    EXPECT_EQ(Screen(), before);
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.winLeft, 3);
    EXPECT_EQ(info.winTop, 4);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(WhereX(), 7);
    EXPECT_EQ(WhereY(), 9);
    EXPECT_TRUE(saved.cells.empty()) << "the buffer is released";
}

TEST_F(WindowsTest, MessageBoxLayoutAndRestore)
{
    Background();
    const std::string before = Screen();
    // Columns 14 and 39 are read on each row to show that the box changes nothing outside columns
    // 15-38.
    OpenMessageBox("Status", 1, 22);
    ConsolePuts("Unable to open log");
    // Box columns 15-38: a row of lower halves, the title row, a row of upper halves, the
    // text line and a closing row of lower halves.
    EXPECT_EQ(Cols(6, 14, 39), "x" + std::string(24, '\xDC') + "x");
    EXPECT_EQ(Cols(7, 14, 39), "x        Status          x");
    EXPECT_EQ(Cols(8, 14, 39), "x" + std::string(24, '\xDF') + "x");
    EXPECT_EQ(Cols(9, 14, 39), "x Unable to open log     x");
    EXPECT_EQ(Cols(10, 14, 39), "x" + std::string(24, '\xDC') + "x");
    EXPECT_EQ(Cols(11, 14, 39), std::string(26, 'x'));
    EXPECT_EQ(Attr(15, 6), 0x0F) << "border on the terminal background";
    EXPECT_EQ(Attr(20, 7), 0x3E) << "title in secondary text on the highlight";
    EXPECT_EQ(Attr(15, 8), 0x7F);
    EXPECT_EQ(Attr(16, 9), 0x7F) << "text in menu text on menu background";
    EXPECT_EQ(Attr(15, 10), 0x7F);
    CloseMessageBox();
    EXPECT_EQ(Screen(), before);
    // A second close with no box open leaves the screen as it is.
    CloseMessageBox();
    EXPECT_EQ(Screen(), before) << "closing twice changes nothing";
}

TEST_F(WindowsTest, StatusTextUsesStatusColoursAndKeepsTheCursor)
{
    GotoXY(4, 3);
    // The text is 9 characters in status colours 0x30, so column 10 keeps 7; both the logical
    // cursor 4,3 and the 0-based console cursor 2,3 stay where they were.
    ShowStatusText("\xB1 Hello \xB1", 25);
    EXPECT_EQ(Cols(25, 1, 10), "\xB1 Hello \xB1 ");
    EXPECT_EQ(Attr(1, 25), 0x30);
    EXPECT_EQ(Attr(9, 25), 0x30);
    EXPECT_EQ(Attr(10, 25), 0x07) << "only the text's cells change";
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 3);
    EXPECT_EQ(mem.CursorRow(), 2);
    EXPECT_EQ(mem.CursorCol(), 3);
}

TEST_F(WindowsTest, WaitKeyOrTimeoutConsumesTheKey)
{
    Keys({'q'});
    // WaitKeyOrTimeout returns the queued key and removes it, so PeekKeyCode then reports 0; with
    // the queue empty the next call returns 0 when its wait runs out.
    EXPECT_EQ(WaitKeyOrTimeout(1), 'q');
    EXPECT_EQ(PeekKeyCode(), 0);
    EXPECT_EQ(WaitKeyOrTimeout(1), 0) << "no key: the wait runs out";
}

TEST_F(WindowsTest, TerminalMessageGoesThroughTheEmulationInMessageColours)
{
    // The message is written through the terminal, so its cells and emulation are set up first and
    // released by TermFree at the end.
    TermInit(24);
    SelectEmulation(0);
    TermSetFg(7);
    TermSetBg(0);
    TermClear();
    SetTextAttr(0x1E);
    // The line ends go through the emulation, so next lands on row 3, column 1.
    ShowTerminalMessage("TERMINAL MODE\n\r\n\rnext");
    EXPECT_EQ(Cols(1, 1, 14), "TERMINAL MODE ");
    EXPECT_EQ(Cols(3, 1, 4), "next") << "line ends are the emulation's";
    EXPECT_EQ(Attr(1, 1), 0x0F) << "MessageFg on TerminalBg";
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.attribute, 0x1E) << "the console attribute comes back";
    // The x written after next, at column 5 of row 3, comes out in 0x07, so the message colours
    // were not left on the terminal.
    TermWrite("x");
    TermPaint();
    EXPECT_EQ(Attr(5, 3), 0x07) << "the terminal's own colours come back";
    TermFree();
}

TEST(FormatThousands, GroupsOfThree)
{
    struct Case { long long n; const char *text; };
    static const Case cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {65535, "65,535"},
        {100000, "100,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
        {9223372036854775807LL, "9,223,372,036,854,775,807"},
    };
    // Commas go between groups of three digits counted from the right, with the sign kept in
    // front, up to the largest long long.
    for (const Case &c : cases)
        EXPECT_STREQ(FormatThousands(c.n), c.text) << c.n;
}

TEST(FileExists, ExistingAndMissingPaths)
{
    const std::string path = std::filesystem::temp_directory_path() / "vr-file-exists-test";
    // The path is removed first so that a leftover file cannot make the first check pass; an empty
    // path reports false.
    std::remove(path.c_str());
    EXPECT_FALSE(FileExists(path.c_str()));
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(path.c_str()));
    std::remove(path.c_str());
    EXPECT_FALSE(FileExists(""));
}

TEST_F(WindowsTest, FileErrorAbortPassesAGoodStream)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // A stream with no error returns 0 and the program carries on.
    EXPECT_EQ(FileErrorAbort(f, "help"), 0);
    std::fclose(f);
}

TEST_F(WindowsTest, FileErrorAbortEndsTheProgramWithItsMessage)
{
    // The threadsafe style re-runs the test binary for the child, which matters since this process
    // has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The orderly end saves the configuration: keep it out of the test's directory.
    ScratchDir scratch("vrabort");
    const char *dir = scratch.Path().c_str();
    // In the child, WireProgram sets the program up and FileErrorAbort with a null stream ends it
    // with code 0; a failed chdir exits with 3 so that it fails the check.
    EXPECT_EXIT(
        {
            if (chdir(dir) != 0)
                _exit(3);
            WireProgram();
            FileErrorAbort(nullptr, "help");
        },
        ::testing::ExitedWithCode(0), "");
    // The message is on the screen while the program waits to end.
    EXPECT_EXIT(
        {
            std::thread([this] {
                // After 300 ms the detached thread prints rows 1 and 2 to stderr, where the death
                // test matches the error and Aborting lines while the program waits to end.
                SleepMs(300);
                std::fprintf(stderr, "[%s|%s]", Row(1).c_str(), Row(2).c_str());
            }).detach();
            if (chdir(dir) != 0)
                _exit(3);
            WireProgram();
            FileErrorAbort(nullptr, "help");
        },
        ::testing::ExitedWithCode(0), "Sorry: ERROR while using help file *\\|Aborting\\.\\.\\.");
}

}  // namespace
