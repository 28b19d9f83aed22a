#include <gtest/gtest.h>

#include "scrollback_fixture.h"
#include "scrollback/scroll_viewer.h"
#include "session/commands.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(ScrollBackSession, ReceivedLinesBecomeRows)
{
    struct Case {
        std::string in;
        Lines rows;
        const char *what;
    };
    const Case cases[] = {
        {std::string(80, 'x') + std::string(20, 'y') + "\r\n", {std::string(80, 'x'), std::string(20, 'y')},
         "a 100-character line wraps into two rows"},
        {"hello world\rJELLO\r\n", {"JELLO world"}, "a carriage return overwrites the start"},
        {"abc\x1b[2Jdef\r\n", {"abc", "def"}, "clearing the screen ends the line first"},
        {"gone\x1b[2Kkept\r\n", {"kept"}, "an erased line keeps only what came after"},
        {"a\r\n\r\n\r\n\r\nb\r\n", {"a", "", "b"}, "a run of empty lines is one"},
        {"\x1b[1;31mred\x1b[0m plain\r\n", {"red plain"}, "colour changes leave no trace"},
    };
    for (const Case &c : cases) {
        Receive("\x1b[2J\x1b[H");
        ScrollBackStart();
        Receive(c.in);
        EXPECT_EQ(Stored(), c.rows) << c.what;
    }
}

TEST_F(ScrollBackSession, StoppedOrSwitchedOffStoresNothing)
{
    Receive("one\r\n");
    ScrollBackStop();
    Receive("two\r\n");
    EXPECT_EQ(Stored(), Lines{"one"}) << "a stopped buffer keeps its lines but takes no more";
    ScrollBackStart();
    Config.ScrollBack = 0;
    Receive("three\r\n");
    EXPECT_EQ(ScrollBackCount(), 0);
}

TEST_F(ScrollBackSession, ScrollBakTogglesAndEmptiesTheBuffer)
{
    Receive("kept for now\r\n");
    RunCommand("SCROLL-BAK");
    EXPECT_EQ(Config.ScrollBack, 0);
    EXPECT_FALSE(ScrollBackActive());
    RunCommand("SCROLL-BAK");
    EXPECT_EQ(Config.ScrollBack, 1);
    EXPECT_TRUE(ScrollBackActive());
    EXPECT_EQ(ScrollBackCount(), 0) << "turning it off and on again empties it";
}

TEST_F(ScrollBackSession, SearchWalksTowardsOlderLines)
{
    for (int i = 1; i <= 50; i++)
        Receive("line " + std::to_string(i) + (i % 10 == 3 ? " Needle" : "") + "\r\n");
    EXPECT_EQ(ScrollBackFindOlder(50, "NEEDLE"), 42);
    EXPECT_EQ(ScrollBackFindOlder(42, "NEEDLE"), 32);
    EXPECT_EQ(ScrollBackFindOlder(2, "NEEDLE"), -1);
    EXPECT_EQ(ScrollBackFindOlder(50, "LINE 1"), 18) << "line 19 is the newest with it";
    EXPECT_EQ(ScrollBackFindOlder(50, "1 NEEDLELINE"), -1) << "a match never spans two lines";
    EXPECT_EQ(ScrollBackFindOlder(49, ""), 48) << "an empty text is in every line";
}

TEST_F(ScrollBackSession, SearchCrossesTheStoreBlocks)
{
    Receive("far back: Marker\r\n");
    for (int i = 0; i < 9000; i++)
        Receive("filler " + std::to_string(i) + "\r\n");
    ASSERT_EQ(ScrollBackCount(), 9001);
    EXPECT_EQ(ScrollBackFindOlder(9001, "MARKER"), 0);
    EXPECT_EQ(ScrollBackLine(8999), "filler 8998");
    EXPECT_EQ(ScrollBackFindOlder(9001, "FILLER 4096"), 4097);
}

}  // namespace
