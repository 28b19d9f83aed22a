/*
 * Checks the ANSI emulation byte by byte against a fresh 80x24 screen, covering cursor movement,
 * control characters, colours, erasing, sequence collection, BBS extensions and the Quorix
 * variant. Each table-driven test resets the whole program with Fresh, pushes the input through
 * Feed one byte at a time, and then reads the results back. Those results are the cursor, the
 * screen cells, the recorder's open line, the lines handed to scroll-back, the replies sent and
 * the beeps. The harness state is global, so tests run in sequence. The threaded test swaps in its
 * own counting callbacks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "emu_harness.h"

using namespace emu_test;

namespace {

// Built as a std::string so that it can be joined with operator+ to literals when building the
// inputs.
const std::string ESC = "\x1b";

// One cursor test. The expected column comes before the row, the reverse of the row;column order
// inside a CUP sequence.
struct CursorCase {
    const char *what;
    std::string in;
    // Both are 1-based. Column 80 and row 24 are the largest values a finished move can reach.
    int col, row;
};

TEST(Ansi, CursorMoves) {
    // Traced cases: a zero count ([0B) still moves one row. The overlong row number saturates and
    // then clamps to 24. In [2;5;9H only the first and last numbers count, giving row 2, column 9.
    // In [-3A the '-' leaves a move of one row, from 5 to 4.
    const CursorCase cases[] = {
        {"CUP", ESC + "[5;10H", 10, 5},
        {"CUP without parameters homes", "xx\r\nyy" + ESC + "[H", 1, 1},
        {"CUP 0;0 homes", ESC + "[9;9H" + ESC + "[0;0H", 1, 1},
        {"empty line parameter counts as 1", ESC + "[;7H", 7, 1},
        {"HVP is CUP", ESC + "[3;4f", 4, 3},
        {"column is the number behind the last ;", ESC + "[2;5;9H", 9, 2},
        {"CUP clamps to the screen", ESC + "[99;200H", 80, 24},
        {"huge parameters saturate", ESC + "[99999999999999999999;1H", 1, 24},
        {"CUU", ESC + "[10;10H" + ESC + "[3A", 10, 7},
        {"CUU without count moves one", ESC + "[10;10H" + ESC + "[A", 10, 9},
        {"CUU stops at the top", ESC + "[2;10H" + ESC + "[5A", 10, 1},
        {"CUD", ESC + "[10;10H" + ESC + "[0B", 10, 11},
        {"CUD stops at the bottom", ESC + "[20;1H" + ESC + "[50B", 1, 24},
        {"CUF", ESC + "[1;10H" + ESC + "[5C", 15, 1},
        {"CUF stops at 80", ESC + "[1;70H" + ESC + "[50C", 80, 1},
        {"CUB", ESC + "[1;10H" + ESC + "[4D", 6, 1},
        {"CUB stops at 1", ESC + "[1;10H" + ESC + "[40D", 1, 1},
        {"save and restore", ESC + "[4;6H" + ESC + "[s" + ESC + "[20;1Hxx" + ESC + "[u", 6, 4},
        {"restore without save goes home", ESC + "[4;6H" + ESC + "[u", 1, 1},
        {"a sign is not a digit", ESC + "[5;5H" + ESC + "[-3A", 5, 4},
    };
    // Each case starts from Fresh. This matters for "restore without save goes home", which would
    // otherwise see a position saved by the case before it.
    for (const CursorCase &c : cases) {
        Fresh(EMULATION_ANSI);
        Feed(c.in);
        // The case's name is streamed into the failure message so that a failing row in the table
        // can be identified.
        EXPECT_EQ(TermGetCol(), c.col) << c.what;
        EXPECT_EQ(TermGetRow(), c.row) << c.what;
    }
}

// One control-character test. It compares the cursor, the screen, the recorder's open line and
// what the recorder passed on.
struct ControlCase {
    const char *what;
    std::string in;
    int col, row;
    std::string row1, row2;        // trimmed screen rows
    std::string recording;         // current recorded line
    // Compared with Out().scrollBack, in order, holding the untrimmed lines the recorder handed
    // on.
    std::vector<std::string> handedOn;
};

TEST(Ansi, ControlCharactersAndRecordedLine) {
    // Traced: "abc" ESC[A "d\n". CUU cannot leave row 1, so 'd' lands at column 4 and the row
    // reads "abcd". The CUU drops "abc" from the recording, so only "d" is handed on at the LF.
    // The LF keeps column 5, so the new recording holds four spaces. The TAB case: 'a' at column
    // 1, the tab stop at 9 takes 'b', and the cursor ends at 10.
    const ControlCase cases[] = {
        {"text", "abc", 4, 1, "abc", "", "abc", {}},
        {"CR is not recorded as a character", "ab\rc", 2, 1, "cb", "", "cb", {}},
        {"LF ends the line and keeps the column", "ab\ncd", 5, 2, "ab", "  cd", "  cd",
         {"ab"}},
        {"CR LF", "ab\r\ncd", 3, 2, "ab", "cd", "cd", {"ab"}},
        {"BS is the recorded backspace", "abc\bX", 4, 1, "abX", "", "abX", {}},
        {"BS at column 1", "\b\bX", 2, 1, "X", "", "X", {}},
        {"TAB moves to the stop; recorder column is the cursor's less one", "a\tb", 10, 1,
         "a       b", "", "a       b", {}},
        {"TAB with a wrap pending only sets the recorder column", std::string(80, 'x') + "\ty",
         2, 2, std::string(80, 'x'), "y", "y", {std::string(80, 'x')}},
        {"FF clears and ends the line", "abc\x0c" "d", 2, 1, "d", "", "d", {"abc"}},
        {"NUL changes nothing", std::string("a\0b", 3), 3, 1, "ab", "", "ab", {}},
        {"ESC D is swallowed", "a" + ESC + "Db", 3, 1, "ab", "", "ab", {}},
        {"ESC c is swallowed", "a" + ESC + "cb", 3, 1, "ab", "", "ab", {}},
        {"ESC then CR swallows the CR", "ab" + ESC + "\rc", 4, 1, "abc", "", "abc", {}},
        {"unknown final is shown, not recorded", "a" + ESC + "[2yb", 7, 1, "a\x1b[2yb", "",
         "ab", {}},
        {"other white space ends and shows an ESC [ sequence", "a" + ESC + "[5\rb", 2, 1, "b\x1b[5",
         "", "ab", {}},
        {"second ESC is collected like any other", ESC + "[" + ESC + "[31mX", 2, 1, "X", "", "X",
         {}},
        {"bytes 128-255 and digits do not end a sequence",
         ESC + "[\xb0\xb1" "9zX", 8, 1, "\x1b[\xb0\xb1" "9zX", "", "X", {}},
        {"CUP ends the line", "abc" + ESC + "[3;1Hd", 2, 3, "abc", "", "d", {"abc"}},
        {"CUU discards the line", "abc" + ESC + "[Ad\n", 5, 2, "abcd", "", "    ",
         {"d"}},
        {"ED 2 ends the line first", "abc" + ESC + "[2Jx", 2, 1, "x", "", "x", {"abc"}},
        {"EL 2 discards the line", "abc" + ESC + "[2Kx\r\n", 1, 2, "   x", "", "", {"x"}},
        {"erasing moves no text into the scroll-back", "abc" + ESC + "[1K" + ESC + "[K", 4, 1,
         "", "", "abc", {}},
    };
    // Fresh for every case, so scroll-back, recorder and cursor never carry over from the previous
    // row of the table.
    for (const ControlCase &c : cases) {
        Fresh(EMULATION_ANSI);
        Feed(c.in);
        EXPECT_EQ(TermGetCol(), c.col) << c.what;
        EXPECT_EQ(TermGetRow(), c.row) << c.what;
        EXPECT_EQ(RowTrimmed(1), c.row1) << c.what;
        EXPECT_EQ(RowTrimmed(2), c.row2) << c.what;
        EXPECT_EQ(Recording(), c.recording) << c.what;
        EXPECT_EQ(Out().scrollBack, c.handedOn) << c.what;
    }
}

// BEL is counted as one beep and takes no cell, so 'b' lands directly after 'a'.
TEST(Ansi, BellBeeps) {
    Fresh(EMULATION_ANSI);
    Feed("a\ab");
    EXPECT_EQ(Out().beeps, 1);
    EXPECT_EQ(RowTrimmed(1), "ab");
}

// One colour test, checked on the first cell drawn after the sequence.
struct ColourCase {
    const char *what;
    std::string in;
    // Attribute byte. The reset case with foreground 3 and background 1 gives 0x13, so the
    // background sits in the high nibble and the foreground in the low one.
    int attr;
};

TEST(Ansi, ColourRules) {
    const ColourCase cases[] = {
        {"bold yellow", ESC + "[1;33m", 0x0E},
        {"yellow then bold", ESC + "[33;1m", 0x0E},
        {"reset gives the configured colours", ESC + "[1;5;31;42m" + ESC + "[m", 0x13},
        {"explicit reset", ESC + "[31m" + ESC + "[0m", 0x13},
        {"red, PC numbering", ESC + "[31m", 0x04},
        {"blue", ESC + "[34m", 0x01},
        {"cyan on red", ESC + "[36;41m", 0x43},
        {"white on magenta", ESC + "[37;45m", 0x57},
        {"underline is light green", ESC + "[4m", 0x0A},
        {"blink sets bit 7", ESC + "[5;32m", 0x82},
        {"reverse video", ESC + "[1;5;31m" + ESC + "[7m", 0x70},
        {"bold does not brighten an already bright colour", ESC + "[4;1m", 0x0A},
        {"unknown numbers change nothing", ESC + "[32;99;38;200m", 0x02},
        {"bold survives a colour change", ESC + "[1m" + ESC + "[34m", 0x09},
    };
    for (const ColourCase &c : cases) {
        Fresh(EMULATION_ANSI);
        // Set after Fresh, since Fresh would put them back. Only the reset cases show them (0x13).
        // The other cases start from the harness attribute 0x07, with a black background.
        Config.TerminalFg = 3;
        Config.TerminalBg = 1;
        // The trailing "X" draws a cell in the attribute that is then in force. Without it, cell
        // (1,1) would keep its fresh value.
        Feed(c.in + "X");
        EXPECT_EQ(AttrAt(1, 1), c.attr) << c.what;
    }
}

TEST(Ansi, CursorPositionReport) {
    Fresh(EMULATION_ANSI);
    Feed(ESC + "[3;12H" + ESC + "[6n");
    EXPECT_EQ(Out().sent, ESC + "[3;12R");
    // Neither ESC[5n nor a bare ESC[n adds to sent, so the string still holds only the first
    // report.
    Feed(ESC + "[5n" + ESC + "[n");
    EXPECT_EQ(Out().sent, ESC + "[3;12R") << "only 6 asks for the position";
    EXPECT_EQ(RowTrimmed(3), "") << "the request is not shown";
}

TEST(Ansi, CursorReportWithWrapPendingNamesTheLastColumn) {
    Fresh(EMULATION_ANSI);
    // Eighty characters fill row 2 and leave a wrap pending, with the cursor past column 80. The
    // report still names column 80.
    Feed(ESC + "[2;1H" + std::string(80, 'x') + ESC + "[6n");
    EXPECT_EQ(Out().sent, ESC + "[2;80R");
}

TEST(Ansi, WrapModeSeven) {
    Fresh(EMULATION_ANSI);
    // With ?7l, 'a' x79 fills columns 1 to 79. 'b', 'c' and 'd' then each land on column 80, so
    // the row ends in 'd' and the cursor stays on row 1.
    Feed(ESC + "[?7l" + std::string(79, 'a') + "bcd");
    EXPECT_EQ(Row(1), std::string(79, 'a') + "d");
    EXPECT_EQ(TermGetRow(), 1);
    EXPECT_EQ(AnsiEmu.wrap, 0);
    EXPECT_EQ(Recorder.wrap, 0);
    EXPECT_EQ(Recording(), std::string(79, 'a') + "d") << "the 81st is dropped, the 82nd is the 80th";

    // Wrap is back on. CR LF goes to row 2, eighty 'e's fill that row, and the 81st 'e' wraps to
    // row 3.
    Feed(ESC + "[?7h\r\n" + std::string(81, 'e'));
    EXPECT_EQ(TermGetRow(), 3);
    EXPECT_EQ(RowTrimmed(3), "e");
    EXPECT_EQ(Recorder.wrap, 1);

    // Neither ?8l, a non-private 7l nor ?17l clears the wrap flag set just before.
    Feed(ESC + "[?8l" + ESC + "[7l" + ESC + "[?17l");
    EXPECT_EQ(TermScreen.wrap, 1) << "only ?7 is a wrap mode";
}

TEST(Ansi, EraseInDisplay) {
    Fresh(EMULATION_ANSI);
    // Each row is filled through its own CUP, so any cleared cell shows up as a space among the
    // 'o's.
    for (int r = 1; r <= 24; ++r) Feed(ESC + "[" + std::to_string(r) + ";1H" + std::string(80, 'o'));
    // ED 0 from (10,41) keeps columns 1 to 40 of row 10, blanks column 41 to the end and every row
    // below, and leaves the cursor where it was.
    Feed(ESC + "[10;41H" + ESC + "[J");
    EXPECT_EQ(TermGetRow(), 10);
    EXPECT_EQ(TermGetCol(), 41);
    EXPECT_EQ(Row(9), std::string(80, 'o'));
    EXPECT_EQ(Row(10), std::string(40, 'o') + std::string(40, ' '));
    EXPECT_EQ(RowTrimmed(11), "");
    EXPECT_EQ(RowTrimmed(24), "");

    // ED 1 from (5,20) blanks everything before the cursor and the cursor cell as well. Row 5
    // keeps 60 'o's from column 21, and row 6 is untouched.
    Feed(ESC + "[5;20H" + ESC + "[1J");
    EXPECT_EQ(TermGetRow(), 5);
    EXPECT_EQ(TermGetCol(), 20);
    EXPECT_EQ(RowTrimmed(4), "");
    EXPECT_EQ(RowTrimmed(1), "");
    EXPECT_EQ(Row(5), std::string(20, ' ') + std::string(60, 'o'));
    EXPECT_EQ(Row(6), std::string(80, 'o'));

    // ED 2 blanks all 24 rows and, unlike ED 0 and ED 1, moves the cursor home.
    Feed(ESC + "[2J");
    EXPECT_EQ(TermGetRow(), 1);
    EXPECT_EQ(TermGetCol(), 1);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowTrimmed(r), "") << r;
}

TEST(Ansi, EraseUsesTheCurrentAttribute) {
    Fresh(EMULATION_ANSI);
    // The blue background (44) is set after "abc", so column 1 keeps 0x07. EL from column 2 paints
    // 0x17 through column 80 of row 1 only.
    Feed("abc" + ESC + "[44m" + ESC + "[1;2H" + ESC + "[K");
    EXPECT_EQ(AttrAt(1, 1), 0x07);
    EXPECT_EQ(AttrAt(1, 2), 0x17);
    EXPECT_EQ(AttrAt(1, 80), 0x17);
    EXPECT_EQ(AttrAt(2, 1), 0x07);
}

TEST(Ansi, EraseInLine) {
    struct Case { const char *what; std::string seq; std::string row; };
    // The cursor is at column 10. EL 0 keeps columns 1 to 9, EL 1 blanks 1 to 10 including the
    // cursor cell, and EL 2 blanks the whole row.
    const Case cases[] = {
        {"to the end", "[K", std::string(9, 'o')},
        {"explicit 0", "[0K", std::string(9, 'o')},
        {"from the start", "[1K", std::string(10, ' ') + std::string(70, 'o')},
        {"whole line", "[2K", ""},
    };
    for (const Case &c : cases) {
        Fresh(EMULATION_ANSI);
        Feed(ESC + "[3;1H" + std::string(80, 'o') + ESC + "[3;10H" + ESC + c.seq);
        std::string row = Row(3);
        // Trailing blanks are cut so the expected text lists only what is kept.
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.row) << c.what;
        EXPECT_EQ(TermGetCol(), 10) << c.what;
        EXPECT_EQ(TermGetRow(), 3) << c.what;
        // The rows on either side stay fully blank, so the erase stays within row 3.
        EXPECT_EQ(Row(2), std::string(80, ' ')) << c.what;
        EXPECT_EQ(Row(4), std::string(80, ' ')) << c.what;
    }
}

TEST(Ansi, EraseWithWrapPendingDoesNotSpillOntoTheNextLine) {
    Fresh(EMULATION_ANSI);
    // The 80 'o's on the last row leave a wrap pending. EL 1 must clear row 24 itself, not act on
    // a row below it, which would scroll the screen.
    Feed(ESC + "[24;1H" + std::string(80, 'o') + ESC + "[1K");
    EXPECT_EQ(RowTrimmed(24), "");
    EXPECT_EQ(TermGetRow(), 24);
    EXPECT_EQ(RowTrimmed(23), "") << "nothing scrolled";
    // The same on row 1. The wrap pending after column 80 must not make EL or ED 1 touch row 2.
    Feed(ESC + "[1;1H" + std::string(80, 'o') + ESC + "[K" + ESC + "[1J");
    EXPECT_EQ(RowTrimmed(1), "");
    EXPECT_EQ(RowTrimmed(2), "");
}

TEST(Ansi, OverlongSequenceIsDroppedWithoutOverrun) {
    Fresh(EMULATION_ANSI);
    // 401 parameter bytes overrun the collector. The sequence is dropped whole, neither drawn nor
    // applied, so 'b' lands at column 2 in the plain attribute.
    Feed("a" + ESC + "[" + std::string(200, '1') + ";" + std::string(200, '2') + "mb");
    EXPECT_EQ(RowTrimmed(1), "ab");
    EXPECT_EQ(AttrAt(1, 2), 0x07);
    EXPECT_EQ(AnsiEmu.inSequence, 0);
    Feed(ESC + "[1;31mc");
    // 1;31 gives 0x0C, which shows the collector accepts the next sequence after the overrun.
    EXPECT_EQ(AttrAt(1, 3), 0x0C) << "the next sequence works again";
}

TEST(Ansi, LongestSequenceThatFitsIsStillHonoured) {
    Fresh(EMULATION_ANSI);
    // ESC [ + 26 characters + final = 29 characters, the most the buffer holds.
    std::string params = "0;0;0;0;0;0;0;0;0;0;0;1;34";
    // Guards the size claim in the comment above. If the string is edited, the boundary test would
    // silently test something else.
    ASSERT_EQ(params.size(), 26u);
    Feed(ESC + "[" + params + "mX");
    // The zeros reset and then 1;34 sets bold blue, giving 0x09. That proves the whole
    // 29-character sequence was parsed.
    EXPECT_EQ(AttrAt(1, 1), 0x09);
    Fresh(EMULATION_ANSI);
    // The extra "0" makes 30 characters. The sequence is dropped, so X keeps the plain 0x07 and
    // nothing of the sequence is drawn.
    Feed(ESC + "[0" + params + "mX");
    EXPECT_EQ(AttrAt(1, 1), 0x07) << "one more character is too long and dropped";
    EXPECT_EQ(RowTrimmed(1), "X");
}

TEST(Ansi, SequenceSurvivesASwitchOfEmulation) {
    Fresh(EMULATION_ANSI);
    // Leaves the ESC [ 1;3 collection open across the switch to TTY and back.
    Feed(ESC + "[1;3");
    SelectEmulation(EMULATION_TTY);
    Feed("a");
    SelectEmulation(EMULATION_ANSI);
    // Finishing with "2m" completes 1;32, which gives 0x0A on 'b'. The 'a' drawn under TTY shows
    // up as plain text.
    Feed("2mb");
    EXPECT_EQ(RowTrimmed(1), "ab");
    EXPECT_EQ(AttrAt(1, 2), 0x0A);
}

TEST(Ansi, ScrollsAtTheBottomAndRecordsEachLine) {
    Fresh(EMULATION_ANSI);
    for (int i = 0; i < 30; ++i) Feed("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(RowTrimmed(23), "line 29");
    EXPECT_EQ(RowTrimmed(1), "line 7");
    ASSERT_EQ(Out().scrollBack.size(), 30u);
    EXPECT_EQ(Out().scrollBack[29], "line 29");
    // The capture gets each line followed by '\n'. The first two lines take 7 + 7 = 14 characters.
    EXPECT_EQ(Out().capture.substr(0, 14), "line 0\nline 1\n");
}

TEST(Quorix, DisplaysLikeAnsiWithItsOwnColourRules) {
    Fresh(EMULATION_QUORIX);
    Config.TerminalFg = 3;
    Config.TerminalBg = 1;
    // Bold red gives 0x0C. The reset ignores the configured 3 and 1 set above, and underline maps
    // to another colour than in the ANSI table.
    Feed(ESC + "[1;31ma" + ESC + "[mb" + ESC + "[4mc");
    EXPECT_EQ(RowTrimmed(1), "abc");
    EXPECT_EQ(AttrAt(1, 1), 0x0C);
    EXPECT_EQ(AttrAt(1, 2), 0x07) << "reset is light grey on black, whatever is configured";
    EXPECT_EQ(AttrAt(1, 3), 0x09) << "underline is light blue";
    // A partial sequence under Quorix leaves the ANSI collector's inSequence at 0.
    Feed(ESC + "[1");
    EXPECT_EQ(AnsiEmu.inSequence, 0) << "Quorix collects on its own state";
}

}  // namespace

namespace {

// Local echo runs the emulation on the keyboard thread while the receive thread runs it too:
// the text may interleave, but nothing may land outside the screen, the line or the collector.
TEST(Ansi, TwoThreadsFeedingAtOnceStayInBounds) {
    Fresh(EMULATION_ANSI);
    // Static so that the captureless lambdas below can reach them, and atomic because both threads
    // increment them.
    static std::atomic<int> linesHandedOn{0}, replies{0};
    LineRecorderOut.appendScrollBack = [](const char *, size_t) { ++linesHandedOn; };
    // The harness lambdas that append to Out().capture, a plain std::string, are replaced with
    // nullptr for the race.
    LineRecorderOut.writeText = nullptr;
    LineRecorderOut.writeLineFeed = nullptr;
    // Counts replies instead of appending them to Out().sent, which is shared by both threads.
    EmulationSendPaced = [](const char *) { ++replies; };
    auto feeder = [](uint32_t seed) {
        // The pieces split sequences across picks: a lone ESC [ and a run of forty digits. They
        // also ask for reports, move past the screen, erase, and turn wrap off, to reach every
        // bound checked afterwards.
        const std::string pieces[] = {"\x1b[", "1;33m", "\x1b[2J", "text ", "\r\n", "\x1b[6n",
                                      "\x1b[99;99H", "\x1b[K", "\b", "\t", "\x1b[?7l",
                                      std::string(40, '7'), "x"};
        for (int i = 0; i < 20000; ++i) {
            // Linear congruential step. uint32_t arithmetic wraps modulo 2^32, so each seed gives
            // a fixed sequence. The shift skips the low bits, whose period is short.
            seed = seed * 1664525u + 1013904223u;
            for (unsigned char c : pieces[(seed >> 8) % std::size(pieces)])
                ActiveEmulation().ReceiveChar(c, c);
        }
    };
    // The two threads use different seeds, 1 and 2, so they feed different streams into the same
    // emulation.
    std::thread other(feeder, 1);
    feeder(2);
    other.join();
    // The collector index must stay below its buffer size, whatever the interleaving.
    EXPECT_GE(AnsiEmu.index, 0);
    EXPECT_LT(AnsiEmu.index, ANSI_SEQUENCE_BYTES);
    EXPECT_GE(Recorder.column, 0);
    EXPECT_LE(Recorder.column, 81);
    EXPECT_GE(TermScreen.row, 1);
    EXPECT_LE(TermScreen.row, 24);
    // 81 is allowed: it is the cursor column while a wrap is pending.
    EXPECT_LE(TermGetCol(), 81);
    // Both must be positive, which shows that lines were ended and position reports answered
    // during the race.
    EXPECT_GT(linesHandedOn.load(), 0);
    EXPECT_GT(replies.load(), 0);
}

}  // namespace

namespace {

// One BBS-extension test. Row 1 is the top row.
struct BbsCase {
    const char *what;
    std::string in;
    int col, row;
    // Only the listed rows are compared. The rest of the screen is not checked.
    std::vector<std::pair<int, std::string>> rows;  // screen row -> trimmed text
    // Defaults to 0. Only the music cases expect beeps.
    int beeps = 0;
};

// ANSI-BBS: editing and scrolling, private sequences taken silently, music, the SAUCE record.
TEST(Ansi, BbsExtensions) {
    const std::string CSI = ESC + "[";
    const std::string lines = "1\r\n2\r\n3\r\n4";
    // Traced: "MFT120O3L8CDEP8G" beeps four times, for C, D, E and G, while P8 and the settings
    // letters make no sound. "MBCC" beeps only for the two C's. In the REP case, CUP moves to
    // column 5 and the repeat draws "aa" at columns 5 and 6. The SAUCE record is "SAUCE00" plus
    // 121 bytes, 128 in all, and is skipped before "after" is drawn.
    const BbsCase cases[] = {
        {"ICH", "abcd" + CSI + "1;2H" + CSI + "2@", 2, 1, {{1, "a  bcd"}}},
        {"DCH", "abcd" + CSI + "1;2H" + CSI + "P", 2, 1, {{1, "acd"}}},
        {"ECH", "abcd" + CSI + "1;2H" + CSI + "2X", 2, 1, {{1, "a  d"}}},
        {"IL keeps the column", lines + CSI + "2;3H" + CSI + "L", 3, 2,
         {{1, "1"}, {2, ""}, {3, "2"}, {4, "3"}}},
        {"DL with a count", lines + CSI + "1;1H" + CSI + "2M", 1, 1, {{1, "3"}, {2, "4"}, {3, ""}}},
        {"ESC [ M then text that is no music is delete line", lines + CSI + "1;1H" + CSI + "Mx",
         2, 1, {{1, "x"}, {2, "3"}}},
        {"SU", lines + CSI + "2S", 2, 4, {{1, "3"}, {2, "4"}, {3, ""}}},
        {"SD", lines + CSI + "T", 2, 4, {{1, ""}, {2, "1"}, {5, "4"}}},
        {"ESC [ = probe is taken silently", "a" + CSI + "=5nb" + CSI + "=1;2cc", 4, 1, {{1, "abc"}}},
        {"unknown ESC [ ? mode is taken silently", "a" + CSI + "?25hb" + CSI + "?1049lc", 4, 1,
         {{1, "abc"}}},
        {"font selection ESC [ 0 ; 1 SP D is taken silently", "ab" + CSI + "0;1 Dc", 4, 1,
         {{1, "abc"}}},
        {"ANSI music after ESC [ M is played, not shown", "a" + CSI + "MFT120O3L8CDEP8G\x0e" "b", 3,
         1, {{1, "ab"}}, 4},
        {"ANSI music after ESC [ N", "a" + CSI + "NMBCC\x0e" "b", 3, 1, {{1, "ab"}}, 2},
        {"an ESC ends music early", "a" + CSI + "NCC" + CSI + "1;5Hb", 6, 1, {{1, "a   b"}}, 2},
        {"SAUCE record after the end mark is not drawn",
         "art\x1a" "SAUCE00" + std::string(121, 'x') + "after", 9, 1, {{1, "artafter"}}},
        {"comments before the record are not drawn",
         "art\x1a" "COMNT" + std::string(64, 'S') + "SAUCE00" + std::string(121, 'y') + "z", 5, 1,
         {{1, "artz"}}},
        {"an end mark without a record is shown", "a\x1a" "SAX", 6, 1, {{1, "a\x1aSAX"}}},
        {"REP repeats the last character", "ab" + CSI + "3bc", 7, 1, {{1, "abbbbc"}}},
        {"REP without a count repeats once", "x" + CSI + "b", 3, 1, {{1, "xx"}}},
        {"REP before any character draws nothing", CSI + "5by", 2, 1, {{1, "y"}}},
        {"REP repeats a character, not a sequence", "a" + CSI + "1;5H" + CSI + "2b", 7, 1,
         {{1, "a   aa"}}},
        {"REP of a huge count draws one screenful", "-" + CSI + "99999999b" + CSI + "Hz", 2, 1,
         {{1, "z" + std::string(79, '-')}, {24, "-"}}},
    };
    // Fresh for each case. Music, SAUCE or REP state left over from one case would otherwise
    // change the next.
    for (const BbsCase &c : cases) {
        Fresh(EMULATION_ANSI);
        Feed(c.in);
        EXPECT_EQ(TermGetCol(), c.col) << c.what;
        EXPECT_EQ(TermGetRow(), c.row) << c.what;
        for (const auto &[row, text] : c.rows) EXPECT_EQ(RowTrimmed(row), text) << c.what;
        EXPECT_EQ(Out().beeps, c.beeps) << c.what;
        // Every case must finish with no extension pending, including those cut short by an ESC.
        EXPECT_EQ(AnsiEmu.pending, ANSI_NOTHING) << c.what;
    }
}

TEST(Ansi, MusicCanBeSilentAndIceColoursFollowTheHost) {
    Fresh(EMULATION_ANSI);
    // Setting 0 silences music, and it is put back to 1 right after so the global does not carry
    // into later tests.
    AnsiMusicSetting = 0;
    Feed("\x1b[MFCDE\x0e");
    EXPECT_EQ(Out().beeps, 0);
    AnsiMusicSetting = 1;
    EXPECT_EQ(ConsoleIceColours.load(), 0);
    // ESC[?33h and ESC[?33l switch the console's ice-colour flag on and off.
    Feed("\x1b[?33h");
    EXPECT_EQ(ConsoleIceColours.load(), 1);
    Feed("\x1b[?33l");
    EXPECT_EQ(ConsoleIceColours.load(), 0);
}

// Quorix keeps the plain rules: ESC [ L is still shown.
TEST(Ansi, QuorixHasNoBbsExtensions) {
    Fresh(EMULATION_QUORIX);
    // Quorix draws ESC[2L as text, so all six characters appear on row 1 between 'a' and 'b'.
    Feed("a\x1b[2Lb");
    EXPECT_EQ(RowTrimmed(1), "a\x1b[2Lb");
}

}  // namespace
