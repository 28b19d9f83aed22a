/*
 * Drives the scroll-back viewer with queued keys and checks the screen, saved files and wire
 * output it produces. ViewerTest fills the buffer with numbered lines, pushes key codes on the
 * console, and runs ScrollBackViewer either through WhileShowing, which waits for the given text
 * and ends with the keys listed last, or directly when the queued keys end the viewer themselves.
 * The current line is recognised by a marker and attribute 112 in column 0, and block marks show
 * as attribute 112 further along a row. Lines fill screen rows 1 to 24, and the command bar sits
 * on row 25.
 */
#include <gtest/gtest.h>

#include "scrollback_fixture.h"
#include "screen/windows.h"
#include "scrollback/scroll_viewer.h"

namespace {

// Key codes pushed on the console for the viewer; printable commands are pushed as their
// characters.
enum : int { Up = 0x4800, Down = 0x5000, Enter = 0x1C0D, Esc = 0x011B, PgUp = 0x4900, End = 0x4F00 };

class ViewerTest : public ScrollBackSession {
protected:
    void Fill()
    {
        for (int i = 1; i <= 40; i++)
            Receive("line " + std::to_string(i) + (i == 11 ? " has the Needle" : "") + "   \r\n");
    }
    // Screen row (1-based) is shown as the current line: the marker, then black on grey.
    bool IsCurrent(int row, const std::string &text)
    {
        // The text is compared from its second character, because column 0 holds the marker in
        // place of the line's first letter.
        return console.CharAt(row - 1, 0) == 16 && console.AttrAt(row - 1, 0) == 112 &&
               Row(row).substr(1, text.size() - 1) == text.substr(1);
    }
    void Keys(const std::vector<int> &keys)
    {
        for (int k : keys)
            console.PushKey(k);
    }
    std::string Golden(const char *name) { return Read(std::string(VR_TEST_SOURCE_DIR) + "/scrollback/golden/" + name); }
};

TEST_F(ViewerTest, OpensAtTheNewestPageAndPutsTheScreenBack)
{
    Fill();
    Receive("on the terminal");
    const std::string before = Screen();
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        EXPECT_TRUE(IsCurrent(1, "line 17")) << Row(1);
        EXPECT_EQ(Row(24).substr(0, 8), "line 40 ");
        EXPECT_EQ(console.AttrAt(23, 0), 7);
        EXPECT_NE(Row(25).find("[S]ave \xB1 [C]lear \xB1 [B]egin block"), std::string::npos) << Row(25);
    }, {Esc}));
    // Closing the viewer puts back the terminal screen exactly as it was, partial line included.
    EXPECT_EQ(Screen(), before);
}

TEST_F(ViewerTest, FindMovesToTheMatchAndAgainToTheOldestWhenNoneIsLeft)
{
    Fill();
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        // 'f' asks for a search text; the match becomes current at the top row and the text stays
        // in ScrollSearchText.
        Keys({'f'});
        Type("needle");
        Keys({Enter});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(1, "line 11 has the Needle"); })) << Row(1);
        EXPECT_EQ(std::string(ScrollSearchText), "needle");
        Keys({'a'});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(1, "line 1 "); })) << Row(1);
    }, {Esc}));
}

TEST_F(ViewerTest, BlockIsMarkedAndSavedAsTheGoldenFile)
{
    Fill();
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        // Up to line 9, mark it to line 11, save under the offered name.
        Keys({Up, Up, Up, Up, Up, Up, Up, Up, 'b', Down, Down, 'e'});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(3, "line 11 has the Needle"); })) << Row(3);
        Keys({Up, Up});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(1, "line 9"); })) << Row(1);
        EXPECT_EQ(console.AttrAt(1, 5), 112) << "line 10 is in the block";
        EXPECT_EQ(console.AttrAt(2, 5), 112) << "line 11 is in the block";
        EXPECT_EQ(console.AttrAt(3, 5), 7) << "line 12 is not";
        // With both marks set, 's' asks for a BLOCK save, and Enter takes the offered name
        // SCROLL.SAV.
        Keys({'s'});
        ASSERT_TRUE(WaitUntil([&] { return ScreenHas("Enter File For BLOCK Save"); }));
        Keys({Enter});
        ASSERT_TRUE(WaitUntil([&] { return FileExists("SCROLL.SAV") && ScreenHas("[S]ave"); }));
    }, {Esc}));
    EXPECT_EQ(Read(Path("SCROLL.SAV")), Golden("block_save.txt"));
}

TEST_F(ViewerTest, SaveWithOnlyTheBeginMarkSavesEverything)
{
    Receive("first\r\nsecond   \r\n");
    std::snprintf(Config.ScrollSaveFile, sizeof Config.ScrollSaveFile, "%s", "all.txt");
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        // With only a begin mark, 's' offers a whole Scroll-Back save under the name taken from
        // Config.ScrollSaveFile.
        Keys({'b', 's'});
        ASSERT_TRUE(WaitUntil([&] { return ScreenHas("Enter File For Scroll-Back Save"); }));
        Keys({Enter});
        ASSERT_TRUE(WaitUntil([&] { return FileExists("all.txt"); }));
    }, {Esc}));
    // The saved file starts with a header and an empty line, then each stored line with its
    // trailing spaces dropped.
    EXPECT_EQ(Read(Path("all.txt")), "Vantorel Scroll-Back Save\n\nfirst\nsecond\n");
}

TEST_F(ViewerTest, QuoteSendsThePrefixedBlockAndEnds)
{
    Receive("alpha\r\nbeta  \r\ngamma\r\n");
    std::snprintf(Config.QuotePrefix, sizeof Config.QuotePrefix, "%s", "> ");
    // All keys are queued before the viewer runs, and 'q' ends it: Down to beta, 'b', Down to
    // gamma, 'e', then quote.
    Keys({Down, 'b', Down, 'e', 'q'});
    ScrollBackViewer();
    // Each marked line goes out with QuotePrefix and its trailing spaces dropped, ended by a lone
    // CR.
    EXPECT_EQ(Wire(), "> beta\r> gamma\r");
}

TEST_F(ViewerTest, QuoteWithTheEndAboveTheBeginSendsNothing)
{
    Receive("alpha\r\nbeta\r\n");
    // 'e' lands on alpha and 'b' on beta, so the end lies above the begin.
    Keys({'e', Down, 'b', 'q'});
    ScrollBackViewer();
    EXPECT_EQ(Wire(), "");
}

TEST_F(ViewerTest, EmptyOrStoppedBufferSaysSo)
{
    // The empty check runs twice: once with nothing stored, then with a stored line after
    // ScrollBackStop, which the viewer also treats as empty.
    for (bool stopped : {false, true}) {
        if (stopped) {
            Receive("there but stopped\r\n");
            ScrollBackStop();
        }
        ASSERT_TRUE(WhileShowing(ScrollBackViewer, "Nothing in scroll-back.", [&] {
            EXPECT_EQ(Row(1).substr(0, 23), "Nothing in scroll-back.");
            EXPECT_EQ(Row(2), std::string(80, ' '));
            Keys({'s', Down});   // nothing happens while it is empty
        }, {Esc}));
        // The 's' pressed while empty wrote no file.
        EXPECT_FALSE(FileExists("SCROLL.SAV"));
    }
}

TEST_F(ViewerTest, ClearAsksAndEmptiesOnYes)
{
    Fill();
    // 'c' asks first; 'n' keeps all 40 lines and 'y' empties the buffer.
    Keys({'c', 'n'});
    ScrollBackViewer();
    EXPECT_EQ(ScrollBackCount(), 40);
    Keys({'c', 'y'});
    ScrollBackViewer();
    EXPECT_EQ(ScrollBackCount(), 0);
    Receive("again\r\n");
    EXPECT_EQ(ScrollBackCount(), 1) << "numbering starts again at 1";
}

TEST_F(ViewerTest, PagingStaysInsideTheBuffer)
{
    Fill();
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        Keys({PgUp, PgUp});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(1, "line 1 "); })) << Row(1);
        Keys({End});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(24, "line 40"); })) << Row(24);
        EXPECT_EQ(Row(1).substr(0, 8), "line 17 ");
    }, {Esc}));
}


// Lines dropped while the viewer is open take the block marks on them along: a save then saves
// the whole buffer as it is, from the oldest line still kept.
TEST_F(ViewerTest, MarksOnDroppedLinesAreClearedAndSaveStartsAtTheOldestKeptLine)
{
    enum : int { Home = 0x4700 };
    ScrollBackSetLimit(64);
    ScrollBackStart();
    for (int i = 1; i <= 60; i++)
        Receive("line " + std::to_string(i) + "\r\n");
    std::snprintf(Config.ScrollSaveFile, sizeof Config.ScrollSaveFile, "%s", "kept.txt");
    ASSERT_TRUE(WhileShowing(ScrollBackViewer, "[S]ave", [&] {
        Keys({Home, 'b', Down, 'e'});
        ASSERT_TRUE(WaitUntil([&] { return IsCurrent(2, "line 2") && console.AttrAt(0, 5) == 112; }))
            << "line 2 current, line 1 in the block: " << Row(2);
        // Forty more lines while the viewer is open exceed the limit, so blocks holding both
        // marked lines are dropped.
        for (int i = 61; i <= 100; i++)
            Receive("line " + std::to_string(i) + "\r\n");
        ASSERT_GT(ScrollBackOldest(), 1);
        // With its marks gone, 's' finds no block and offers the whole-buffer save.
        Keys({Up, 's'});
        ASSERT_TRUE(WaitUntil([&] { return ScreenHas("Enter File For Scroll-Back Save"); })) << Row(25);
        Keys({Enter});
        ASSERT_TRUE(WaitUntil([&] { return FileExists("kept.txt") && ScreenHas("[S]ave"); }));
    }, {Esc}));
    std::string expected = "Vantorel Scroll-Back Save\n\n";
    // The expected file starts at ScrollBackOldest, read after the viewer has closed.
    for (long i = ScrollBackOldest(); i < 100; i++)
        expected += "line " + std::to_string(i + 1) + "\n";
    EXPECT_EQ(Read(Path("kept.txt")), expected);
}

}  // namespace
