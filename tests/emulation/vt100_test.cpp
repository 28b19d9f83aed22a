/*
 * Tests the VT-100 emulation. Host bytes become screen contents, cursor positions, replies and
 * beeps, through VT52 mode, character sets, scrolling regions, origin mode, tab stops and VT102
 * editing. Further tests cover colours and renditions, host-set key modes, autowrap, backspace,
 * and the state kept across a switch. The settings tests cover the file format, short or bad
 * files, Start reading and Stop writing the file, and the setup menu and tab editor, which read
 * keys pushed onto the test screen beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "emu_harness.h"

using namespace emu_test;

namespace {

const std::string ESC = "\x1b";
const std::string CSI = "\x1b[";

// rows lists only the screen rows a case checks, trimmed of trailing blanks; sent and beeps
// default to no reply and no bell.
struct HostCase {
    const char *what;
    std::string in;
    int col, row;                                 // row absolute on the screen
    std::vector<std::pair<int, std::string>> rows;  // screen row -> trimmed text
    std::string sent = "";
    int beeps = 0;
};

TEST(Vt100, HostBytesToScreenCursorAndReplies) {
    // A one-byte string used where the cases expect the special graphics q to be drawn.
    const std::string line196(1, '\xc4');
    const HostCase cases[] = {
        {"text", "abc", 4, 1, {{1, "abc"}}},
        {"CUP", CSI + "5;10H", 10, 5, {}},
        {"CUP column behind the last ;", CSI + "2;5;9H", 9, 2, {}},
        {"VT52 ESC Y", CSI + "?2l" + ESC + "Y%+x", 13, 6, {{6, "           x"}}},
        {"VT52 cursor keys of the host", CSI + "?2l" + ESC + "Y%+" + ESC + "A" + ESC + "D", 11, 5,
         {}},
        {"back to ANSI mode with ESC <", CSI + "?2l" + ESC + "<" + CSI + "3;4H", 4, 3, {}},
        {"VT52 identify", CSI + "?2l" + ESC + "Z", 1, 1, {}, ESC + "/Z"},
        {"VT52 graphics", CSI + "?2l" + ESC + "Fq" + ESC + "Gq", 3, 1, {{1, line196 + "q"}}},
        {"VT52: an unknown second character swallows the next", CSI + "?2l" + ESC + "!ab", 2, 1,
         {{1, "b"}}},
        {"SO selects G1, the special graphics", "\x0eq\x0fq", 3, 1, {{1, line196 + "q"}}},
        {"ESC ( 0 makes G0 line drawing", ESC + "(0lqk" + ESC + "(Bq", 5, 1,
         {{1, "\xda\xc4\xbfq"}}},
        {"corners, tee and cross", ESC + "(0mjtuvwnx", 9, 1,
         {{1, "\xc0\xd9\xc3\xb4\xc1\xc2\xc5\xb3"}}},
        {"graphics _ d e draw a blank and advance", ESC + "(0a_deb", 6, 1, {{1, "\xb1   \x09"}}},
        {"every graphics code draws one cell", ESC + "(0" + std::string("_`abcdefghijklmnopqrstuvwxyz{|}~"),
         33, 1, {}},
        {"region 5-20 homes the cursor", CSI + "9;9H" + CSI + "5;20r", 1, 1, {}},
        {"region upside down is ignored", CSI + "9;9H" + CSI + "20;5r", 9, 9, {}},
        {"origin mode: line 1 is the region's top", CSI + "5;20r" + CSI + "?6h" + CSI + "1;1H",
         1, 5, {}},
        {"origin mode: lines stop at the region's bottom",
         CSI + "5;20r" + CSI + "?6h" + CSI + "30;1H", 1, 20, {}},
        {"bottom beyond the screen is the last line",
         CSI + "5;99r" + CSI + "?6h" + CSI + "99;1H", 1, 24, {}},
        {"LF at the region's bottom scrolls the region only",
         CSI + "4;1Hkeep" + CSI + "5;1Hgone" + CSI + "6;1Hup" + CSI + "5;20r" + CSI +
             "20;1H\n",
         1, 20, {{4, "keep"}, {5, "up"}, {6, ""}}},
        {"reverse index at the top scrolls down", "top" + ESC + "M", 4, 1, {{1, ""}, {2, "top"}}},
        {"ESC D and ESC E", "ab" + ESC + "Dc" + ESC + "Ed", 2, 3, {{2, "  c"}, {3, "d"}}},
        {"DSR 5", CSI + "5n", 1, 1, {}, CSI + "0n"},
        {"DA", CSI + "c", 1, 1, {}, CSI + "?1;0c"},
        {"DSR 6", CSI + "3;12H" + CSI + "6n", 12, 3, {}, CSI + "3;12R"},
        {"DSR 6 in origin mode counts from the region", CSI + "5;20r" + CSI + "?6h" + CSI +
             "2;3H" + CSI + "6n", 3, 6, {}, CSI + "2;3R"},
        {"ENQ answers", "\x05", 1, 1, {}, "Vantorel 2.1"},
        {"BEL inside a sequence", CSI + "1\a2H", 1, 12, {}, "", 1},
        {"CR inside a sequence", "abc" + CSI + "1\r2;5H", 5, 12, {}},
        {"BS inside a sequence", "abc" + CSI + "\b2D", 1, 1, {{1, "abc"}}},
        {"CAN cancels", CSI + "12\x18H", 2, 1, {{1, "H"}}},
        {"SUB cancels", ESC + "(\x1a" "q", 2, 1, {{1, "q"}}},
        {"ESC inside a sequence starts a new one", CSI + "12" + CSI + "3;4H", 4, 3, {}},
        {"new-line mode: LF returns the carriage", CSI + "20hab\ncd", 3, 2, {{2, "cd"}}},
        {"without it LF keeps the column", "ab\ncd", 5, 2, {{2, "  cd"}}},
        {"VT and FF are line feeds", "a\x0b" "b\x0c" "c", 4, 3, {{1, "a"}, {2, " b"}, {3, "  c"}}},
        {"unknown sequences are ignored", CSI + "2yx" + CSI + ">c", 2, 1, {{1, "x"}}},
        {"TAB goes to the next stop", "\tx", 10, 1, {{1, "        x"}}},
        {"TAB at column 80 does nothing", CSI + "1;80H\t", 80, 1, {}},
        {"last stop is 80", CSI + "1;75H\t", 80, 1, {}},
        {"ESC [ g clears the stop under the cursor", CSI + "1;9H" + CSI + "g\r\t", 17, 1, {}},
        {"ESC [ 3 g clears all: TAB does nothing", CSI + "3g\t", 1, 1, {}},
        {"ESC H sets a stop", CSI + "1;4H" + ESC + "H\r\t", 4, 1, {}},
        {"ESC 7 and ESC 8", CSI + "4;6H" + ESC + "7" + CSI + "20;1H" + ESC + "8", 6, 4, {}},
        {"ESC [ s and ESC [ u", CSI + "4;6H" + CSI + "s" + CSI + "20;1H" + CSI + "u", 6, 4, {}},
        {"ED 0 erases every line below, also in origin mode",
         CSI + "22;1Hz" + CSI + "5;20r" + CSI + "?6h" + CSI + "1;1H" + CSI + "J", 1, 5,
         {{22, ""}}},
        {"reset clears the region", CSI + "5;20r" + ESC + "c" + CSI + "24;1H", 1, 24, {}},
        // VT102 editing.
        {"ICH pushes the rest right", "abcdef" + CSI + "1;3H" + CSI + "2@", 3, 1, {{1, "ab  cdef"}}},
        {"ICH without a count inserts one", "abc" + CSI + "1;2H" + CSI + "@", 2, 1, {{1, "a bc"}}},
        {"ICH pushes the row's end off", CSI + "1;79Hxy" + CSI + "1;78H" + CSI + "@", 78, 1,
         {{1, std::string(79, ' ') + "x"}}},
        {"DCH pulls the rest left", "abcdef" + CSI + "1;2H" + CSI + "2P", 2, 1, {{1, "adef"}}},
        {"DCH beyond the row blanks to its end", "abcdef" + CSI + "1;3H" + CSI + "99P", 3, 1,
         {{1, "ab"}}},
        {"ECH blanks in place", "abcdef" + CSI + "1;2H" + CSI + "3X", 2, 1, {{1, "a   ef"}}},
        {"IRM inserts text", "abcd" + CSI + "1;2H" + CSI + "4hXY" + CSI + "4lZ", 5, 1,
         {{1, "aXYZcd"}}},
        {"IL pushes lines down and returns the carriage", "1\r\n2\r\n3" + CSI + "2;2H" + CSI + "L",
         1, 2, {{1, "1"}, {2, ""}, {3, "2"}, {4, "3"}}},
        {"DL pulls lines up", "1\r\n2\r\n3" + CSI + "1;1H" + CSI + "2M", 1, 1, {{1, "3"}, {2, ""}}},
        {"IL stays inside the region", "1\r\n2\r\n3\r\n4" + CSI + "2;3r" + CSI + "2;1H" + CSI + "L",
         1, 2, {{2, ""}, {3, "2"}, {4, "4"}}},
        {"DL stays inside the region", "1\r\n2\r\n3\r\n4" + CSI + "2;3r" + CSI + "2;1H" + CSI + "M",
         1, 2, {{2, "3"}, {3, ""}, {4, "4"}}},
        {"IL outside the region does nothing", CSI + "2;3r" + CSI + "4;1Hx" + CSI + "L", 2, 4,
         {{4, "x"}}},
        {"DECREQTPARM 0", CSI + "x", 1, 1, {}, CSI + "2;1;1;128;128;1;0x"},
        {"DECREQTPARM 1", CSI + "1x", 1, 1, {}, CSI + "3;1;1;128;128;1;0x"},
        {"DECREQTPARM 2 is no request", CSI + "2x", 1, 1, {}},
    };
    // Every case starts from a fresh VT-100 and must end with the parser back in ground state, so
    // a case that leaves a sequence unfinished fails.
    for (const HostCase &c : cases) {
        Fresh(EMULATION_VT100);
        Feed(c.in);
        EXPECT_EQ(TermScreen.col, c.col) << c.what;
        EXPECT_EQ(TermScreen.row, c.row) << c.what;
        // Only the rows a case names are compared; the others may hold anything.
        for (const auto &[row, text] : c.rows) EXPECT_EQ(RowTrimmed(row), text) << c.what;
        EXPECT_EQ(Out().sent, c.sent) << c.what;
        EXPECT_EQ(Out().beeps, c.beeps) << c.what;
        EXPECT_EQ(Vt100Emu.inSequence, 0) << c.what;
    }
}

// Region and origin mode are set first, to show that ESC # 8 still fills all 24 rows and not just
// the region.
TEST(Vt100, AlignmentPatternFillsTheScreenWithE) {
    Fresh(EMULATION_VT100);
    Feed(CSI + "5;20r" + CSI + "?6h" + ESC + "#8");
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(r), std::string(80, 'E')) << r;
}

// CSI m returns to the configured colours, so background 1 and foreground 3 give 0x13; the
// character after ?5h gets 0x70.
TEST(Vt100, ColoursAreTheAnsiRules) {
    Fresh(EMULATION_VT100);
    Config.TerminalFg = 3;
    Config.TerminalBg = 1;
    Feed(CSI + "1;31ma" + CSI + "mb" + CSI + "?5hc");
    EXPECT_EQ(AttrAt(1, 1), 0x0C);
    EXPECT_EQ(AttrAt(1, 2), 0x13);
    EXPECT_EQ(AttrAt(1, 3), 0x70);
}

// Bold, underline, blink and reverse: each of the sixteen combinations shows differently.
TEST(Vt100, RenditionCombinationsAreDistinct) {
    std::vector<int> seen;
    // Bits 0 to 3 of combo choose SGR 1, 4, 5 and 7; combo 5, for example, feeds CSI 0;1;5m.
    for (int combo = 0; combo < 16; ++combo) {
        Fresh(EMULATION_VT100);
        std::string sgr = CSI + "0";
        const char *codes[] = {";1", ";4", ";5", ";7"};
        for (int bit = 0; bit < 4; ++bit)
            if (combo & (1 << bit)) sgr += codes[bit];
        Feed(sgr + "mx");
        int attr = AttrAt(1, 1);
        for (int other : seen) EXPECT_NE(attr, other) << "combination " << combo;
        // The low four bits must differ from bits 4 to 6, so that no combination draws the letter
        // in the colour behind it.
        EXPECT_NE(attr & 0x0F, (attr >> 4) & 0x07) << "letters visible in combination " << combo;
        seen.push_back(attr);
    }
    Fresh(EMULATION_VT100);
    Feed(CSI + "1;4;7m" + CSI + "22;24;27mx");
    EXPECT_EQ(AttrAt(1, 1), 0x07) << "22, 24 and 27 take each back";
}

// The host switches cursor keys and keypad at run time; Start puts back the setup's choice.
TEST(Vt100, HostSetsCursorKeyAndKeypadModes) {
    // Both setup values start at 0, so any change to the modes comes from the host.
    Fresh(EMULATION_VT100);
    Vt100Settings.CursorKeysApplication = 0;
    Vt100Settings.KeypadApplication = 0;
    EXPECT_EQ(Vt100CursorKeysApplication(), 0);
    Feed(CSI + "?1h" + ESC + "=");
    EXPECT_EQ(Vt100CursorKeysApplication(), 1);
    EXPECT_EQ(Vt100KeypadApplication(), 1);
    EXPECT_EQ(Vt100Settings.CursorKeysApplication, 0) << "the setup value stays";
    Feed(CSI + "?1l" + ESC + ">");
    EXPECT_EQ(Vt100CursorKeysApplication(), 0);
    EXPECT_EQ(Vt100KeypadApplication(), 0);
    Vt100Settings.CursorKeysApplication = 1;
    Feed(CSI + "?1l");
    EXPECT_EQ(Vt100CursorKeysApplication(), 0) << "the host's choice outranks the setup";
    ActiveEmulation().Start();
    EXPECT_EQ(Vt100CursorKeysApplication(), 1) << "Start goes back to the setup";
}

TEST(Vt100, AutowrapFollowsScrollEndOfLine) {
    Fresh(EMULATION_VT100);
    Feed(std::string(82, 'a'));
    EXPECT_EQ(TermScreen.row, 1) << "off by default: the 81st overwrites column 80";
    // CSI ?7h turns autowrap on; after the CR, the 81st b moves to row 2.
    Feed(CSI + "?7h\r" + std::string(81, 'b'));
    EXPECT_EQ(TermScreen.row, 2);
    EXPECT_EQ(Vt100Settings.ScrollEndOfLine, 1) << "the host's choice is the setting";
    EXPECT_EQ(Recorder.wrap, 1);
}

TEST(Vt100, AnswerbackOffSendsNothing) {
    Fresh(EMULATION_VT100);
    Vt100Settings.Answerback = 0;
    Feed("\x05");
    EXPECT_EQ(Out().sent, "");
}

// In both settings the cursor and the recorder column step back one; only the destructive one also
// blanks c, on the screen and in the recording.
TEST(Vt100, BackspaceDestructiveOrNot) {
    struct Case { int destructive; std::string row; std::string recording; };
    for (const Case &c : {Case{0, "abc", "abc"}, Case{1, "ab", "ab "}}) {
        Fresh(EMULATION_VT100);
        Vt100Settings.DestructiveBs = int16_t(c.destructive);
        Feed("abc\b");
        EXPECT_EQ(TermScreen.col, 3) << c.destructive;
        EXPECT_EQ(RowTrimmed(1), c.row) << c.destructive;
        EXPECT_EQ(Recording(), c.recording) << c.destructive;
        EXPECT_EQ(Recorder.column, 2) << c.destructive;
    }
}

// Switching runs VT-100's Stop and later its Start, so this shows which state Start resets and
// which it keeps.
TEST(Vt100, StateSurvivesASwitchAwayAndBack) {
    Fresh(EMULATION_VT100);
    Feed(CSI + "5;20r" + CSI + "?6h" + ESC + "(0" + CSI + "?2l");
    SelectEmulation(EMULATION_ANSI);
    SelectEmulation(EMULATION_VT100);
    EXPECT_EQ(Vt100Emu.regionTop, 5);
    EXPECT_EQ(Vt100Emu.originMode, 1);
    EXPECT_EQ(Vt100Emu.vt52, 0) << "Start leaves VT52 mode";
    EXPECT_EQ(Vt100Emu.g0, CHARSET_ASCII) << "Start takes G0 back to ASCII";
}

// Reads the whole file as bytes, so the test sees the exact text written, newline included.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Vt100Settings, FileRoundTripWithAnEightyCharacterAnswerback) {
    Fresh(EMULATION_TTY);
    Vt100SettingsRecord s;
    s.BackspaceDel = 0;
    s.ScrollEndOfLine = 1;
    s.DestructiveBs = 1;
    s.KeypadApplication = 1;
    s.PfKeys = PF_ALT_FKEY;
    s.CursorKeysApplication = 0;
    s.Answerback = 0;
    s.CommandPacing = 250;
    s.TabStopFlags[0] = s.TabStopFlags[41] = s.TabStopFlags[79] = 1;
    std::string message;
    // An 80-character message of repeating digits with a ^ at index 5, so the longest message must
    // survive the round trip unchanged.
    for (int i = 0; i < 80; ++i) message += char('0' + i % 10);
    message[5] = '^';
    std::strcpy(s.AnswerbackMessage, message.c_str());
    ASSERT_EQ(Vt100WriteSettings(Vt100File(), s), 0);

    // First line: the eight fields in order, with PF_ALT_FKEY written as 4, then one flag per
    // column; the message follows on its own line with no line end.
    std::string expected = "0 1 1 1 4 0 0 250";
    for (int i = 0; i < 80; ++i) expected += i == 0 || i == 41 || i == 79 ? " 1" : " 0";
    expected += "\n" + message;
    EXPECT_EQ(ReadFile(Vt100File()), expected);

    Vt100SettingsRecord back;
    ASSERT_EQ(Vt100ReadSettings(Vt100File(), back), 0);
    // The record read back must equal the one written, byte for byte.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    EXPECT_EQ(std::string(back.AnswerbackMessage), message);
}

// The file holds only four values. The fields after them keep what the record had, and the third
// value, 7, leaves DestructiveBs at 0.
TEST(Vt100Settings, ShortOrBadFileKeepsWhatItDoesNotHold) {
    Fresh(EMULATION_TTY);
    std::ofstream(Vt100File()) << "0 1 7 1";
    Vt100SettingsRecord s;
    std::strcpy(s.AnswerbackMessage, "kept");
    ASSERT_EQ(Vt100ReadSettings(Vt100File(), s), 0);
    EXPECT_EQ(s.BackspaceDel, 0);
    EXPECT_EQ(s.ScrollEndOfLine, 1);
    EXPECT_EQ(s.DestructiveBs, 0) << "7 is no yes/no value";
    EXPECT_EQ(s.KeypadApplication, 1);
    EXPECT_EQ(s.PfKeys, PF_FKEY);
    EXPECT_STREQ(s.AnswerbackMessage, "kept");
    // A path that cannot be opened gives -1.
    EXPECT_EQ(Vt100ReadSettings("/nonexistent/VT100.EMU", s), -1);
}

// With no file, Start uses its first-start values, among them stops at index 8 and 79, which are
// columns 9 and 80. Selecting TTY runs VT-100's Stop, which writes the file, and the next Start
// refills the cleared record from it.
TEST(Vt100Settings, StartReadsStopWrites) {
    Fresh(EMULATION_VT100);
    EXPECT_STREQ(Vt100Settings.AnswerbackMessage, "Vantorel 2.1") << "no file: first-start values";
    EXPECT_EQ(Vt100Settings.TabStopFlags[79], 1);
    EXPECT_EQ(Vt100Settings.TabStopFlags[8], 1);
    Vt100Settings.ScrollEndOfLine = 1;
    std::strcpy(Vt100Settings.AnswerbackMessage, "hello");
    SelectEmulation(EMULATION_TTY);
    Vt100Settings = Vt100SettingsRecord{};
    SelectEmulation(EMULATION_VT100);
    EXPECT_STREQ(Vt100Settings.AnswerbackMessage, "hello");
    EXPECT_EQ(TermScreen.wrap, 1) << "wrap from the loaded ScrollEndOfLine";
    EXPECT_EQ(Recorder.wrap, 1);
}

}  // namespace

namespace {

// Keyboard codes of the keys the setup screens read, pushed onto the test screen before each call.
enum : int { ENTER = 0x1C0D, ESCAPE = 0x011B, LEFT = 0x4B00, RIGHT = 0x4D00, DOWN = 0x5000,
             ALT_S = 0x1F00, ALT_C = 0x2E00 };

TEST(Vt100Setup, TabEditorKeys) {
    struct Case {
        const char *what;
        std::vector<int> keys;
        std::vector<int> stops;  // columns
    };
    // The editor starts on column 1 with the standard stops, 9 to 73 every 8, plus 80. Alt-C
    // clears every stop, so Right, Right, Enter leaves only 3.
    const Case cases[] = {
        {"Esc leaves the stops", {}, {9, 17, 25, 33, 41, 49, 57, 65, 73, 80}},
        {"Enter toggles column 1", {ENTER}, {1, 9, 17, 25, 33, 41, 49, 57, 65, 73, 80}},
        {"Left from 1 wraps to 80", {LEFT, ENTER}, {9, 17, 25, 33, 41, 49, 57, 65, 73}},
        {"Right moves on", {ALT_C, RIGHT, RIGHT, ENTER}, {3}},
        {"Right from 80 wraps to 1", {ALT_C, LEFT, RIGHT, ENTER}, {1}},
        {"Alt-S gives the standard stops", {ALT_C, ENTER, ALT_S},
         {9, 17, 25, 33, 41, 49, 57, 65, 73, 80}},
    };
    for (const Case &c : cases) {
        Fresh(EMULATION_VT100);
        // Row 18 is saved first, so the test can check that the editor puts it back.
        std::string before = Screen().RowText(18);
        for (int key : c.keys) Screen().PushKey(key);
        // Escape ends the editor and is pushed last in every case.
        Screen().PushKey(ESCAPE);
        Vt100TabEditor(Vt100Settings.TabStopFlags);
        std::vector<int> stops;
        for (int i = 0; i < 80; ++i)
            if (Vt100Settings.TabStopFlags[i]) stops.push_back(i + 1);
        EXPECT_EQ(stops, c.stops) << c.what;
        EXPECT_EQ(Screen().RowText(18), before) << c.what << ": the screen is put back";
    }
}

TEST(Vt100Setup, MenuTogglesAndSavesAtOnce) {
    Fresh(EMULATION_VT100);
    // Each Enter toggles the highlighted item and Down moves to the next. The last item reached
    // gets two Enters, which steps PfKeys twice, and Escape closes the menu.
    for (int key : {ENTER, DOWN, ENTER, DOWN, ENTER, DOWN, ENTER, DOWN, ENTER, ENTER, ESCAPE})
        Screen().PushKey(key);
    ActiveEmulation().Setup();
    EXPECT_EQ(Vt100Settings.BackspaceDel, 0);
    EXPECT_EQ(Vt100Settings.DestructiveBs, 1);
    EXPECT_EQ(Vt100Settings.KeypadApplication, 1);
    EXPECT_EQ(Vt100Settings.CursorKeysApplication, 0);
    EXPECT_EQ(Vt100Settings.PfKeys, PF_CTRL_FKEY) << "FKey, then two steps";
    Vt100SettingsRecord saved;
    ASSERT_EQ(Vt100ReadSettings(Vt100File(), saved), 0) << "written when the menu closes";
    EXPECT_EQ(saved.PfKeys, PF_CTRL_FKEY);
    EXPECT_EQ(saved.BackspaceDel, 0);
}

}  // namespace
