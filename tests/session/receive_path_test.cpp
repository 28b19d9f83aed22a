/*
 * Tests the path a received byte takes. It is first mapped through the input translate table, then
 * passed along the receive hooks in slot order: learning, wait for text, auto download, number
 * detect. Finally it reaches the active emulation as a raw and translated pair, with a LF added
 * after a translated CR when add-linefeeds is on. The stub hooks write a letter into a shared
 * string and some of them rewrite a byte, so both the order and the passing of values along the
 * chain can be seen. The fixture attaches a memory console, rebuilds a 24-row screen and selects
 * TTY; TearDown clears every hook and restores an identity table because these are globals. Later
 * tests cover hooks with a run form that take stretches of text, and check that ANSI text handled
 * in stretches ends exactly as it does byte by byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/term/console_memory.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "session/receive_path.h"

namespace {

// Shared record of which hooks ran, one letter per call, cleared in SetUp.
std::string order;

int Learning(int c) { order += 'L'; return c; }
// 'x' becomes 'y' here and NumberDetect turns 'y' into 'z', so a 'z' on screen proves each hook
// received the value the previous one returned.
int WaitText(int c) { order += 'W'; return c == 'x' ? 'y' : c; }
int AutoDownload(int c) { order += 'A'; return c; }
int NumberDetect(int c) { order += 'N'; return c == 'y' ? 'z' : c; }
uint8_t UpperCase(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b; }

// Fills the input translate table from a rule, as a loaded translate file would.
void UseInputTable(uint8_t (*rule)(uint8_t))
{
    for (int b = 0; b < TranslateTableSize; b++)
        InputTranslateTable[b] = rule(static_cast<uint8_t>(b));
}
uint8_t Identity(uint8_t b) { return b; }

struct ReceivePath : ::testing::Test {
    MemoryConsole console{25};
    void SetUp() override
    {
        ConsoleAttach(&console);
        Config.LineFeeds = 0;
        TermFree();
        TermInit(24);
        // Clears any operations table a test stored before TTY is chosen again.
        EmulationOps.store(nullptr);
        SelectEmulation(EMULATION_TTY);
        order.clear();
    }
    void TearDown() override
    {
        // Every slot is cleared, because a hook left set would run in the next test.
        for (int slot = 0; slot < RECEIVE_HOOK_COUNT; ++slot)
            SetReceiveHook(ReceiveHookSlot(slot), nullptr);
        UseInputTable(Identity);
        Config.LineFeeds = 0;
    }
    // Each screen position takes two bytes and a row takes 160; row and column start at 1, so
    // Cell(3, 5) reads byte 2*160 + 4*2 = 328.
    uint8_t Cell(int row, int col) { return TermScreen.cells[(row - 1) * 160 + (col - 1) * 2]; }
};

}

TEST_F(ReceivePath, HooksRunInOrderOnTheTranslatedByte)
{
    SetReceiveHook(HOOK_NUMBER_DETECT, NumberDetect);
    SetReceiveHook(HOOK_AUTO_DOWNLOAD, AutoDownload);
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, WaitText);
    SetReceiveHook(HOOK_LEARNING, Learning);
    // The hooks were set in reverse slot order, yet the run order is LWAN, so the slot and not the
    // order of setting decides.
    ReceiveOne('x');
    EXPECT_EQ(order, "LWAN");
    EXPECT_EQ(Cell(1, 1), 'z') << "each hook sees what the one before returned";
}

TEST_F(ReceivePath, InputTableTranslatesBeforeTheHooks)
{
    UseInputTable(UpperCase);
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, WaitText);
    // The table turns 'x' into 'X' before the hook, and WaitText rewrites only lowercase 'x', so
    // 'X' reaches the screen untouched.
    ReceiveBytes(reinterpret_cast<const uint8_t *>("ax"), 2);
    EXPECT_EQ(Cell(1, 1), 'A');
    EXPECT_EQ(Cell(1, 2), 'X') << "the hook saw 'X', not 'x'";
}

TEST_F(ReceivePath, AddLinefeedsFollowsATranslatedCarriageReturn)
{
    struct Case { int lineFeeds; const char *bytes; int row, col; const char *what; };
    const Case cases[] = {
        {0, "ab\r", 1, 1, "CR alone returns to column 1"},
        {1, "ab\r", 2, 1, "with add-linefeeds a CR also moves down"},
        {1, "ab\n", 2, 3, "a LF gets nothing added"},
    };
    for (const Case &c : cases) {
        // Fresh screen and cursor for each case; with add-linefeeds on, a bare LF moves down and
        // keeps column 3.
        SetUp();
        Config.LineFeeds = static_cast<int16_t>(c.lineFeeds);
        ReceiveBytes(reinterpret_cast<const uint8_t *>(c.bytes), std::char_traits<char>::length(c.bytes));
        EXPECT_EQ(TermGetRow(), c.row) << c.what;
        EXPECT_EQ(TermGetCol(), c.col) << c.what;
    }
}

namespace {

// Every byte goes to the emulation as (raw, translated); an escape is recognised on the raw byte.
std::vector<std::pair<int, int>> seen;
// Records every (raw, translated) pair that the emulation's receive entry is given.
int RecordChar(int raw, int translated)
{
    seen.emplace_back(raw, translated);
    return 1;
}
int NoStart() { return 0; }
void NoOp() {}
int SameKey(int key) { return key; }
// Only the receive-character entry records; every other entry is a stub, so nothing but the byte
// pairs is observed.
const EmulationOperations Recording = {NoStart, NoStart, RecordChar, NoOp, SameKey, NoOp, NoOp, NoOp, nullptr};

// Maps 'R' to CR, CR to 'c', LF to 'n' and ESC to '*', so the raw and translated sides differ in
// every interesting way.
uint8_t Table(uint8_t b)
{
    switch (b) {
    case 'R': return '\r';   // a byte that becomes CR
    case '\r': return 'c';   // a CR that becomes something else
    case '\n': return 'n';   // the added LF is translated too
    case 27: return '*';
    default: return b;
    }
}
// Turns the translated added LF 'n' into 'l', showing that the added LF also passes through the
// hooks.
int HookNToL(int c) { return c == 'n' ? 'l' : c; }

}

TEST_F(ReceivePath, RawAndTranslatedReachTheEmulationAndTheAddedLineFeedIsTranslated)
{
    using Seen = std::vector<std::pair<int, int>>;
    struct Case { int lineFeeds; const char *bytes; Seen expected; const char *what; };
    const Case cases[] = {
        {0, "a\x1b", {{'a', 'a'}, {27, '*'}}, "raw and translated byte side by side"},
        {1, "R", {{'R', '\r'}, {'\n', 'l'}}, "a translated CR gets the LF, itself translated and hooked"},
        {1, "\r", {{'\r', 'c'}}, "a raw CR that translates to something else gets none"},
        {0, "R", {{'R', '\r'}}, "no LF without add-linefeeds"},
    };
    for (const Case &c : cases) {
        // SetUp does not run between these cases, so the table, hook and recorder are set again
        // each time.
        UseInputTable(Table);
        SetReceiveHook(HOOK_NUMBER_DETECT, HookNToL);
        Config.LineFeeds = static_cast<int16_t>(c.lineFeeds);
        EmulationOps.store(&Recording);
        seen.clear();
        ReceiveBytes(reinterpret_cast<const uint8_t *>(c.bytes), std::char_traits<char>::length(c.bytes));
        EXPECT_EQ(seen, c.expected) << c.what;
    }
    // Puts the operations back so the static recording table is not left active for later tests.
    EmulationOps.store(nullptr);
}

TEST_F(ReceivePath, AnsiSeesTheRawEscapeWhateverTheTableMakesOfIt)
{
    UseInputTable(Table);
    SelectEmulation(EMULATION_ANSI);
    // ESC translates to '*', yet ANSI still moves the cursor to row 3, column 5, because it looks
    // at the raw byte; writing 'q' there leaves the column at 6.
    ReceiveBytes(reinterpret_cast<const uint8_t *>("\x1b[3;5Hq"), 7);
    EXPECT_EQ(TermGetRow(), 3);
    EXPECT_EQ(TermGetCol(), 6);
    EXPECT_EQ(Cell(3, 5), 'q');
    SelectEmulation(EMULATION_TTY);
}

TEST_F(ReceivePath, LocalEchoFollowsTheSameAddLinefeedsRule)
{
    using Seen = std::vector<std::pair<int, int>>;
    struct Case { int lineFeeds; uint8_t typed; Seen expected; const char *what; };
    const Case cases[] = {
        {1, '\r', {{'\r', '\r'}, {'\n', '\n'}}, "an echoed CR gets the LF"},
        {0, '\r', {{'\r', '\r'}}, "no LF without add-linefeeds"},
        {1, 'R', {{'R', 'R'}}, "echo is not translated: only a typed CR gets the LF"},
    };
    for (const Case &c : cases) {
        UseInputTable(Table);
        Config.LineFeeds = static_cast<int16_t>(c.lineFeeds);
        EmulationOps.store(&Recording);
        seen.clear();
        // EchoTyped skips the input table: raw and translated match, and the LF added after an
        // echoed CR stays '\n' even though the table would map it to 'n'.
        EchoTyped(c.typed);
        EXPECT_EQ(seen, c.expected) << c.what;
    }
    EmulationOps.store(nullptr);
}

namespace {

// A hook with a run form: both forms write what they saw, runs in brackets.
std::string hookSaw;
// What Quiet reports as the longest run the hook accepts; 0 makes it take each character alone.
size_t quietLimit = 0;
int offCalls = 0;
int SeeOne(int c) { hookSaw += static_cast<char>(c); return c; }
void SeeRun(const uint8_t *chars, size_t n)
{
    hookSaw += '[' + std::string(reinterpret_cast<const char *>(chars), n) + ']';
}
size_t Quiet() { return quietLimit; }
int CountOff(int c) { ++offCalls; return c; }
bool Off() { return false; }

}

// Hooks that are off are never called; the run form of one that is on sees every character once,
// in order, never a line end and never more than its quiet count at a time.
TEST_F(ReceivePath, OffHooksCostNothingAndRunFormsSeeEveryCharacterOnce)
{
    struct Case { size_t quiet; const char *bytes; const char *saw; const char *what; };
    const Case cases[] = {
        {100, "abcdef\r\ngh", "[abcdef]\r\n[gh]", "runs between the line ends"},
        {2, "abcde\n", "[ab][cd][e]\n", "a run never longer than the hook allows"},
        {0, "ab\r", "ab\r", "a hook that must see each character alone gets it alone"},
    };
    for (const Case &c : cases) {
        SetUp();
        hookSaw.clear();
        offCalls = 0;
        quietLimit = c.quiet;
        // A hook whose on form returns false is skipped entirely, which the zero offCalls count
        // checks for every case.
        SetReceiveHook(HOOK_LEARNING, CountOff, {.on = Off});
        SetReceiveHook(HOOK_NUMBER_DETECT, SeeOne, {.run = SeeRun, .quiet = Quiet});
        ReceiveBytes(reinterpret_cast<const uint8_t *>(c.bytes), std::char_traits<char>::length(c.bytes));
        EXPECT_EQ(hookSaw, c.saw) << c.what;
        EXPECT_EQ(offCalls, 0) << c.what;
    }
    // After the last case ("ab\r" taken one character at a time) the screen still shows 'a' and
    // the CR's return to column 1.
    EXPECT_EQ(Cell(1, 1), 'a');
    EXPECT_EQ(TermGetCol(), 1) << "the CR reached the screen";
}

// A hook without a run form that is on takes every character by itself, in chain order.
TEST_F(ReceivePath, AHookWithoutARunFormKeepsTheWholeChainPerCharacter)
{
    quietLimit = 100;
    hookSaw.clear();
    // Learning sits in a slot with no run form, which forces per-character delivery for the whole
    // chain: SeeOne gets a, b and c one by one and SeeRun is never called.
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, Learning);
    SetReceiveHook(HOOK_NUMBER_DETECT, SeeOne, {.run = SeeRun, .quiet = Quiet});
    ReceiveBytes(reinterpret_cast<const uint8_t *>("abc"), 3);
    EXPECT_EQ(order, "LLL");
    EXPECT_EQ(hookSaw, "abc");
}

namespace {
std::vector<std::string> recordedLines;
void RecordLine(const char *text, size_t length) { recordedLines.emplace_back(text, length); }
}

// Text handed to the ANSI emulation a stretch at a time leaves the screen, the cursor, the
// attribute and the recorded lines exactly as one character at a time does: colours, cursor
// moves, tabs, a bell, wraps past column 80, scrolls, a sequence cut at the slice's edge, a
// translated byte that becomes a control.
TEST_F(ReceivePath, AnsiTextInStretchesEndsWhereCharacterByCharacterDoes)
{
    // Forty lines on a 24-row screen force scrolling; the run of repeated letters is 0 to 94 long,
    // so some lines wrap past column 80.
    std::string stream;
    for (int line = 0; line < 40; ++line) {
        stream += "\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) + "\t|";
        stream += std::string(size_t(line * 7 % 95), char('A' + line % 26));
        stream += line % 5 == 0 ? "\x1b[0m\x07\r\n" : "\x1b[2C\xb0\xb1\xb2\r\n";
        if (line == 20)
            stream += "\x1b[5;10Hover\x1b[K there\x1b";
    }
    stream += "[31mend~";
    UseInputTable([](uint8_t b) -> uint8_t { return b == '~' ? '\r' : b; });
    // Only appendScrollBack is set, so each recorded line is captured for comparison; the outputs
    // are reset again at the end.
    LineRecorderOut = LineRecorderOutputs{};
    LineRecorderOut.appendScrollBack = RecordLine;

    struct Result { std::vector<uint8_t> cells; int row, col, attr; std::vector<std::string> lines; };
    // Each run starts from a fresh screen, recorder and ANSI state; the byte-by-byte run calls the
    // emulation's ReceiveChar directly, bypassing ReceiveBytes.
    auto run = [&](bool stretches) {
        TermFree();
        TermInit(24);
        LineRecorderReset();
        EmulationOps.store(nullptr);
        SelectEmulation(EMULATION_ANSI);
        recordedLines.clear();
        if (stretches) {
            ReceiveBytes(reinterpret_cast<const uint8_t *>(stream.data()), stream.size());
        } else {
            const EmulationOperations &ansi = ActiveEmulation();
            TermWriterHold hold;
            for (unsigned char c : stream)
                ansi.ReceiveChar(c, InputTranslateTable[c]);
        }
        // Snapshot of all 24 rows of 160 bytes, plus the cursor, the attribute and the recorded
        // lines.
        Result r{std::vector<uint8_t>(TermScreen.cells, TermScreen.cells + 24 * 160), TermGetRow(), TermGetCol(),
                 TermGetAttr(), recordedLines};
        return r;
    };
    const Result one = run(false), stretched = run(true);
    EXPECT_TRUE(one.cells == stretched.cells);
    EXPECT_EQ(one.row, stretched.row);
    EXPECT_EQ(one.col, stretched.col);
    EXPECT_EQ(one.attr, stretched.attr);
    EXPECT_EQ(one.lines, stretched.lines);
    // More than 20 recorded lines shows that the stream really produced recorded lines, so the
    // equality above compares something.
    EXPECT_GT(one.lines.size(), 20u);
    LineRecorderOut = LineRecorderOutputs{};
}
