/*
 * Checks how received terminal bytes become scroll-back rows and how the store behaves as it
 * fills. Each test feeds bytes through the fixture's Receive, which runs them through the ANSI
 * emulation and the line recorder, then reads the store back with ScrollBackCount, ScrollBackLine,
 * ScrollBackOldest and ScrollBackFindOlder. Line indexes are 0-based and keep counting after old
 * lines are dropped, so ScrollBackLine takes an absolute index, and a dropped index reads as an
 * empty string. ScrollBackSetLimit only applies once ScrollBackStart runs again, which is why
 * tests that change the limit call both.
 */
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
        // Clearing the screen first stores any partial line left from the previous case, so
        // ScrollBackStart then empties the buffer and each case sees only its own rows.
        Receive("\x1b[2J\x1b[H");
        ScrollBackStart();
        Receive(c.in);
        // The table's rows show the recorder's rules: an 80-character row wraps, CR overwrites
        // from column 0, a screen clear ends the line, an erase keeps only later text, and colour
        // sequences vanish.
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
    // With Config.ScrollBack at 0 nothing is stored, even though ScrollBackStart has just emptied
    // the buffer and made it active.
    Config.ScrollBack = 0;
    Receive("three\r\n");
    EXPECT_EQ(ScrollBackCount(), 0);
}

TEST_F(ScrollBackSession, ScrollBakTogglesAndEmptiesTheBuffer)
{
    Receive("kept for now\r\n");
    // SCROLL-BAK flips Config.ScrollBack between 0 and 1 and stops or starts the buffer with it.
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
    // The search starts just below the given index and ignores case: from 50 the newest hit is 42,
    // and from 42 it skips 42 itself and finds 32.
    EXPECT_EQ(ScrollBackFindOlder(50, "NEEDLE"), 42);
    EXPECT_EQ(ScrollBackFindOlder(42, "NEEDLE"), 32);
    // From 2 only indexes 1 and 0 are checked, and neither holds the text.
    EXPECT_EQ(ScrollBackFindOlder(2, "NEEDLE"), -1);
    EXPECT_EQ(ScrollBackFindOlder(50, "LINE 1"), 18) << "line 19 is the newest with it";
    EXPECT_EQ(ScrollBackFindOlder(50, "1 NEEDLELINE"), -1) << "a match never spans two lines";
    EXPECT_EQ(ScrollBackFindOlder(49, ""), 48) << "an empty text is in every line";
}

TEST_F(ScrollBackSession, SearchCrossesTheStoreBlocks)
{
    Receive("far back: Marker\r\n");
    // 9001 lines reach well past one store block, so the search for the line at index 0 has to
    // cross blocks.
    for (int i = 0; i < 9000; i++)
        Receive("filler " + std::to_string(i) + "\r\n");
    ASSERT_EQ(ScrollBackCount(), 9001);
    EXPECT_EQ(ScrollBackFindOlder(9001, "MARKER"), 0);
    EXPECT_EQ(ScrollBackLine(8999), "filler 8998");
    // The filler numbered 4096 sits at index 4097, one past its number, because the marker line
    // took index 0.
    EXPECT_EQ(ScrollBackFindOlder(9001, "FILLER 4096"), 4097);
}


// A full buffer drops its oldest block of lines: the newest lines stay, numbering goes on
// counting, and what was dropped is neither shown nor found.
TEST_F(ScrollBackSession, AFullBufferDropsTheOldestBlockAndKeepsCounting)
{
    // Like any limit change, this one takes effect only at the ScrollBackStart that follows.
    ScrollBackSetLimit(100);
    ScrollBackStart();
    struct Row { int received; long oldest; const char *what; };
    // Lines are dropped 16 at a time when a new line would make more than 100 kept: at 250 the
    // oldest must be a multiple of 16 leaving 85 to 100 lines, so it is 160 with 90 kept; at 2000
    // it is 1904 with 96 kept.
    const Row rows[] = {
        { 100, 0, "exactly the limit: nothing dropped" },
        { 101, 16, "one more: the oldest block of 16 goes" },
        { 116, 16, "the freed room fills first" },
        { 117, 32, "then the next block goes" },
        { 250, 160, "kept lines stay between the limit and one block under it" },
        { 2000, 1904, "a long session" },
    };
    int received = 0;
    for (const Row &r : rows) {
        while (received < r.received) {
            ++received;
            // Every fiftieth line carries " Marker", so the searches below can tell kept lines
            // from dropped ones.
            Receive("line " + std::to_string(received) + (received % 50 == 0 ? " Marker" : "") + "\r\n");
        }
        EXPECT_EQ(ScrollBackCount(), r.received) << r.what;
        EXPECT_EQ(ScrollBackOldest(), r.oldest) << r.what;
        EXPECT_LE(ScrollBackCount() - ScrollBackOldest(), 100) << r.what;
        // The oldest kept index holds line number index + 1, with " Marker" when that number is a
        // multiple of 50.
        EXPECT_EQ(ScrollBackLine(r.oldest), "line " + std::to_string(r.oldest + 1) + ((r.oldest + 1) % 50 ? "" : " Marker")) << r.what;
        EXPECT_EQ(ScrollBackLine(r.received - 1).substr(0, 5), "line ") << r.what;
        if (r.oldest > 0) {
            EXPECT_EQ(ScrollBackLine(r.oldest - 1), "") << r.what;
        }
    }
    EXPECT_EQ(ScrollBackFindOlder(2000, "MARKER"), 1999) << "line 2000 has it";
    EXPECT_EQ(ScrollBackFindOlder(1950, "MARKER"), 1949);
    EXPECT_EQ(ScrollBackFindOlder(1949, "MARKER"), -1) << "line 1900 was dropped";
    EXPECT_EQ(ScrollBackFindOlder(2000, "LINE 5 "), -1);
    // An empty text matches at once, so the newest line below index 2000 is returned.
    EXPECT_EQ(ScrollBackFindOlder(2000, ""), 1999);
}

TEST_F(ScrollBackSession, MemoryStaysBoundedOnALongSession)
{
    ScrollBackSetLimit(1000);
    ScrollBackStart();
    const std::string wide(70, 'w');
    // Each line is 70 w's and a number from 0 to 999, so 71 to 73 characters.
    auto receive = [&](int lines) {
        for (int i = 0; i < lines; i++)
            Receive(wide + std::to_string(i % 1000) + "\r\n");
    };
    // About 73 bytes of text a line, a few bytes of offsets; one block of lines may be spare.
    const size_t bound = size_t(1000) * 80 + 16 * 1024;
    receive(3000);
    EXPECT_LT(ScrollBackBytes(), bound);
    // 30000 more lines push the count to 33000 while the oldest blocks keep being dropped.
    receive(30000);
    EXPECT_EQ(ScrollBackCount(), 33000);
    EXPECT_LT(ScrollBackBytes(), bound) << "dropped blocks are reused, not added to";
}

TEST_F(ScrollBackSession, TheLimitTakesEffectAtTheNextStartAndHasAFloor)
{
    ScrollBackSetLimit(10);
    // A limit below SCROLL_BACK_MIN_LINES is raised to that floor.
    EXPECT_EQ(ScrollBackLimit(), long(SCROLL_BACK_MIN_LINES));
    for (int i = 0; i < 100; i++)
        Receive("before " + std::to_string(i) + "\r\n");
    EXPECT_EQ(ScrollBackOldest(), 0) << "the running buffer keeps the limit it started with";
    // Restarting empties the buffer and puts the floored limit in force for the lines that follow.
    ScrollBackStart();
    for (int i = 0; i < 100; i++)
        Receive("after " + std::to_string(i) + "\r\n");
    EXPECT_EQ(ScrollBackCount(), 100);
    EXPECT_LE(ScrollBackCount() - ScrollBackOldest(), long(SCROLL_BACK_MIN_LINES));
    EXPECT_EQ(ScrollBackLine(99), "after 99");
}

}  // namespace
