/*
 * Checks the emulation table: the fixed name fields, how SelectEmulation stops the running
 * operations before starting the chosen row's, what an out-of-range number or an empty operations
 * pointer does, and the shared text helpers. Each test begins with Fresh on a chosen emulation.
 * Most then turn the wrap off, so that a Start can be seen turning it back on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emu_harness.h"

using namespace emu_test;

namespace {

// Every byte after a name's terminator, up to EMULATION_NAME_BYTES, must be zero; 40 bytes in all
// means four fields of ten.
TEST(EmulationTable, NamesInFixedFieldsByNumber) {
    const char *names[] = {"TTY", "ANSI", "Quorix", "VT-100"};
    ASSERT_EQ(EmulationCount, 4);
    for (int n = 0; n < EmulationCount; ++n) {
        EXPECT_STREQ(EmulationNames[n], names[n]);
        for (size_t i = std::strlen(names[n]); i < EMULATION_NAME_BYTES; ++i)
            EXPECT_EQ(EmulationNames[n][i], 0) << names[n] << " is zero-padded";
    }
    EXPECT_EQ(sizeof EmulationNames, 40u);
}

// Each round starts from TTY, so selecting number n must install row n of EmulationRows and run
// that row's Start.
TEST(EmulationTable, SelectFillsTheTableAndStarts) {
    for (int n = 0; n < EmulationCount; ++n) {
        Fresh(EMULATION_TTY);
        TermSetWrap(0);
        LineSetWrap(0);
        EXPECT_EQ(SelectEmulation(n), 0);
        EXPECT_EQ(EmulationOps.load(), EmulationRows[n]);
        // VT-100 takes the wrap from its ScrollEndOfLine setting, off unless the user set it.
        int wrap = n == EMULATION_VT100 ? 0 : 1;
        EXPECT_EQ(TermScreen.wrap, wrap) << "Start of " << EmulationNames[n] << " sets the wrap";
        EXPECT_EQ(Recorder.wrap, wrap);
    }
}

TEST(EmulationTable, ReselectingTheActiveEmulationRestartsIt) {
    Fresh(EMULATION_ANSI);
    TermSetWrap(0);
    EXPECT_EQ(SelectEmulation(EMULATION_ANSI), 0);
    EXPECT_EQ(TermScreen.wrap, 1);
}

TEST(EmulationTable, NumberOutOfRangeRestartsTheCurrentOne) {
    // -1 lies below the table and 4 is one past its last row.
    for (int bad : {-1, 4, 99}) {
        Fresh(EMULATION_ANSI);
        TermSetWrap(0);
        EXPECT_EQ(SelectEmulation(bad), 0);
        EXPECT_EQ(EmulationOps.load(), &AnsiEmulation);
        EXPECT_EQ(TermScreen.wrap, 1);
    }
}

// The emulation being left stops before the chosen one starts, also when nothing changes.
std::string calls;
// Left's Start returns 5, so a restart of Left can be told apart from TTY's Start, which returns
// 0.
int LeftStop() { calls += "stop "; return 0; }
int LeftStart() { calls += "start "; return 5; }
const EmulationOperations Left = {LeftStart, LeftStop, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr};

TEST(EmulationTable, TheOldStopRunsBeforeTheNewStart) {
    struct Case { int n; const char *calls; int result; const char *what; };
    const Case cases[] = {
        {EMULATION_TTY, "stop ", 0, "a new emulation: the old one stops, TTY starts"},
        {9, "stop start ", 5, "a bad number restarts the old one"},
    };
    for (const Case &c : cases) {
        Fresh(EMULATION_TTY);
        TermSetWrap(0);
        EmulationOps.store(&Left);
        calls.clear();
        EXPECT_EQ(SelectEmulation(c.n), c.result) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        // Only TTY's Start sets the wrap; Left's Start leaves it off.
        EXPECT_EQ(TermScreen.wrap, c.n == EMULATION_TTY) << c.what;
    }
    // Empties the pointer again so no later test runs with Left installed.
    EmulationOps.store(nullptr);
}

// With nothing installed, a bad number gives -1 and ActiveEmulation still hands out operations
// that change nothing: ReceiveChar returns 1, keys pass through and Stop returns 0.
TEST(EmulationTable, NothingActiveBeforeTheFirstSelection) {
    Fresh(EMULATION_TTY);
    EmulationOps.store(nullptr);
    EXPECT_EQ(SelectEmulation(7), -1);
    EXPECT_EQ(EmulationOps.load(), nullptr);
    EXPECT_EQ(ActiveEmulation().ReceiveChar('x', 'x'), 1);
    EXPECT_EQ(ActiveEmulation().MapKey(0x3B00), 0x3B00);
    EXPECT_EQ(ActiveEmulation().Stop(), 0) << "an exit before the first selection";
    ActiveEmulation().Bell();
    ActiveEmulation().Backspace();
    ActiveEmulation().Setup();
    ActiveEmulation().Refresh();
    EXPECT_EQ(RowTrimmed(1), "");
}

TEST(EmulationTable, KeysGoOnUnchanged) {
    for (int n = 0; n < EmulationCount; ++n) {
        Fresh(n);
        EXPECT_EQ(ActiveEmulation().MapKey(0x2D00), 0x2D00) << EmulationNames[n];
        EXPECT_EQ(ActiveEmulation().MapKey(0x1E61), 0x1E61) << EmulationNames[n];
    }
}

// TTY blanks the screen cell only; ANSI also steps the recorder back a column and writes a blank
// there.
TEST(EmulationTable, BackspaceSlots) {
    Fresh(EMULATION_TTY);
    Feed("ab");
    ActiveEmulation().Backspace();
    EXPECT_EQ(RowTrimmed(1), "a");
    EXPECT_EQ(Recording(), "ab") << "TTY does not tell the recorder";

    Fresh(EMULATION_ANSI);
    Feed("ab");
    ActiveEmulation().Backspace();
    EXPECT_EQ(RowTrimmed(1), "a");
    EXPECT_EQ(Recorder.column, 1) << "ANSI steps the recorder back over a blank";
    EXPECT_EQ(Recording(), "a ");
}

TEST(EmulateText, PassesEachCharacterAsRawAndTranslated) {
    Fresh(EMULATION_ANSI);
    EmulateText("\x1b[1;32mhi\r\n");
    EXPECT_EQ(RowTrimmed(1), "hi");
    EXPECT_EQ(AttrAt(1, 1), 0x0A);
    EXPECT_EQ(Out().scrollBack, std::vector<std::string>{"hi"});
}

// Foreground 15 and background 0 make 0x0F. Screen row 0 is the first physical row, which shows
// the message already painted.
TEST(EmulateText, MessageFormUsesItsColoursAndRestoresTheAttribute) {
    Fresh(EMULATION_TTY);
    TermSetAttr(0x17);
    EmulateMessage("TERMINAL MODE", 15, 0);
    EXPECT_EQ(RowTrimmed(1), "TERMINAL MODE");
    EXPECT_EQ(AttrAt(1, 1), 0x0F);
    EXPECT_EQ(TermGetAttr(), 0x17);
    EXPECT_FALSE(TermIsDirty()) << "the message is shown at once";
    EXPECT_EQ(Screen().RowText(0).substr(0, 13), "TERMINAL MODE");
}

}  // namespace
