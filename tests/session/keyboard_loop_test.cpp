// The keyboard loop: plain keys through the output table to the link, macros with and without
// commands, doorway mode, the XOFF hold, the command-menu key and the wait for text.
#include <atomic>
#include <thread>

#include "script/rexx_host.h"
#include "script/script_learn.h"
#include "keyboard_fixture.h"
#include "session/keyboard_loop.h"
#include "session/wait_text.h"

namespace {

using KeyboardLoop = KeyboardSession;

// Each case pushes one key code and checks both HandleKey's result and what reached the link; the
// table edits make 'b' send 'B', 'c' send nothing and backspace send DEL.
TEST_F(KeyboardLoop, PlainKeysGoThroughTheOutputTableToTheLink)
{
    OutputTranslateTable['b'] = 'B';
    OutputTranslateTable['c'] = 0;
    OutputTranslateTable[8] = 127;
    struct Case { int key; const char *sent; const char *what; };
    const Case cases[] = {
        {0x1E61, "a", "identity entry"},
        {0x3062, "B", "translated entry"},
        {0x2E63, "", "entry 0 sends nothing"},
        {0x0E08, "\x7f", "backspace sent as DEL"},
        {0x1C0D, "\r", "Enter"},
        {0x3B00, "", "an extended key without a macro sends nothing"},
        {0x48E0, "", "0xE0 with a scan code is an extended key"},
    };
    for (const Case &c : cases) {
        console.PushKey(c.key);
        const int handled = HandleKey();
        // The key comes back as pushed unless its low byte is 0xE0; then only the high byte
        // remains, so 0x48E0 is expected as 0x4800, the same form as an extended key whose low
        // byte is 0.
        EXPECT_EQ(handled, (c.key & 0xFF) == 0xE0 ? c.key & 0xFF00 : c.key) << c.what;
        // Wire() yields only the bytes sent since its previous call, as the later sequences in
        // this file show, so each case sees just its own key.
        EXPECT_EQ(Wire(), c.sent) << c.what;
    }
}

TEST_F(KeyboardLoop, LocalEchoShowsTheKeyOnTheTerminal)
{
    Config.Echo = 1;
    console.PushKey(0x1E61);
    HandleKey();
    EXPECT_EQ(Wire(), "a");
    EXPECT_EQ(TermScreen.cells[0], 'a');
}

TEST_F(KeyboardLoop, TypedBytesAreEchoedOnlyWithEchoOnAndEnterAddsNoLineFeed)
{
    Config.Echo = 0;
    console.PushKey(0x1E61);
    HandleKey();
    EXPECT_EQ(TermScreen.cells[0], ' ') << "no echo while echo is off";

    Config.Echo = 1;
    console.PushKey(0x3062);
    HandleKey();
    console.PushKey(0x1C0D);
    HandleKey();
    EXPECT_EQ(TermScreen.cells[0], 'b');
    // After the echoed Enter the row stays 1 and the column is back to 1: the keyboard loop adds
    // no line feed of its own.
    EXPECT_EQ(TermScreen.row, 1) << "the added LF is the echo's business, as for received bytes";
    EXPECT_EQ(TermScreen.col, 1);
    // The 'a' typed with echo off still went out; echo only decides what shows on the screen.
    EXPECT_EQ(Wire(), "ab\r");
}

TEST_F(KeyboardLoop, MacroTextIsSentPaced)
{
    // The caret pair ^M in macro text goes out as a single CR.
    AddMacro("Alt-A", 0x1E00, "ATZ^M");
    console.PushKey(0x1E00);
    EXPECT_EQ(HandleKey(), 0x1E00);
    EXPECT_EQ(Wire(), "ATZ\r");
}

TEST_F(KeyboardLoop, MacroWithACommandRunsItBetweenItsText)
{
    // The text on both sides of the braces is sent, while the braced word is executed as a command
    // instead.
    AddMacro("Alt-E", 0x1200, "AT{ECHO ON}Z");
    Config.Echo = 0;
    console.PushKey(0x1200);
    console.PushKey(0x3920);  // closes the status box at once
    EXPECT_EQ(HandleKey(), 0x1200);
    EXPECT_EQ(Wire(), "ATZ");
    EXPECT_EQ(Config.Echo, 1);
    // Both gates are posted again once the macro's command has finished.
    EXPECT_TRUE(ReceiveGate.IsPosted());
    EXPECT_TRUE(StatusGate.IsPosted());
}

TEST_F(KeyboardLoop, CommandsRunWithTheGatesClosedAndCtrlCAsTheInterrupt)
{
    // The lambda stored in ScriptRunner.run has no captures, since a later test compares that slot
    // with a function's address, so its results travel through statics and self.
    static bool receiveOpen, statusOpen, interruptKey;
    static decltype(this) self;
    // The flags start opposite to the expected values, so a script that never runs fails every
    // check.
    receiveOpen = statusOpen = true;
    interruptKey = false;
    self = this;
    ScriptRunner.run = [](const char *, const char *) {
        receiveOpen = ReceiveGate.IsPosted();
        statusOpen = StatusGate.IsPosted();
        // Sampled while the command runs: both gates are closed, and Ctrl-C is switched to raising
        // the interrupt.
        interruptKey = self->console.InterruptKeySignal();
    };
    AddMacro("Alt-D", 0x2000, "{RUN SCRIPT go.cmd}");
    console.PushKey(0x2000);
    HandleKey();
    EXPECT_FALSE(receiveOpen);
    EXPECT_FALSE(statusOpen);
    EXPECT_TRUE(interruptKey) << "a busy keyboard thread lets Ctrl-C raise the interrupt";
    EXPECT_TRUE(ReceiveGate.IsPosted());
    EXPECT_TRUE(StatusGate.IsPosted());
    EXPECT_FALSE(console.InterruptKeySignal()) << "at rest Ctrl-C is a key again";
}

TEST_F(KeyboardLoop, DoorwayModeSendsTheKeyInsteadOfTheMacro)
{
    // Any earlier log is taken and discarded, so the later take covers only this key.
    int hangUps = 0;
    AddMacro("Alt-H", 0x2300, "{HANG-UP}");
    AddMacro("Up", 0x4800, "\x1b[A");
    Config.Doorway = 1;
    FakeLine.TakeLog();
    console.PushKey(0x2300);
    HandleKey();
    // In doorway mode the key goes out as a zero byte followed by its high byte, so 0x2300 sends
    // "\0\x23" and the hang-up macro does not run.
    EXPECT_EQ(Wire(), std::string("\0\x23", 2));
    // A log line starting with "modem" would mean a modem-control action; none may appear.
    for (const std::string &line : FakeLine.TakeLog())
        if (line.rfind("modem", 0) == 0)
            hangUps++;
    EXPECT_EQ(hangUps, 0) << "no DTR drop in doorway mode";

    // A macro of plain text is bypassed the same way, sending "\0\x48".
    console.PushKey(0x4800);
    HandleKey();
    EXPECT_EQ(Wire(), std::string("\0\x48", 2));
}

TEST_F(KeyboardLoop, DoorwayMacroStillWorksInDoorwayMode)
{
    AddMacro("Alt-6", 0x7D00, "{DOORWAY}");
    Config.Doorway = 1;
    console.PushKey(0x7D00);
    console.PushKey(0x3920);
    HandleKey();
    // The doorway macro still runs in doorway mode and switches it off, sending nothing to the
    // link.
    EXPECT_EQ(Config.Doorway, 0);
    EXPECT_EQ(Wire(), "");
}

TEST_F(KeyboardLoop, CommandMenuKeyWinsOverAMacroBoundToIt)
{
    // The command-menu key opens the menu even though a macro is bound to it; the pushed Escape
    // leaves the menu.
    AddMacro("Ctrl-\\", 0x2B1C, "text");
    console.PushKey(0x2B1C);
    console.PushKey(0x011B);  // leaves the menu
    EXPECT_EQ(HandleKey(), 0x2B1C);
    EXPECT_EQ(Wire(), "");
    EXPECT_TRUE(ReceiveGate.IsPosted());
}

TEST_F(KeyboardLoop, KeysAreDroppedWhileXoffHoldsTheLine)
{
    // With XON/XOFF on, the driver's status is checked before each key is sent.
    SetXonXoff(1);
    {
        std::lock_guard<std::mutex> hold(FakeLine.mutex);
        FakeLine.comStatus = 0x08;  // transmit waiting for XON
    }
    console.PushKey(0x1E61);
    // HandleKey returns the key even though nothing was sent.
    EXPECT_EQ(HandleKey(), 0x1E61);
    EXPECT_EQ(Wire(), "") << "dropped, not queued";

    // Escape asks the driver to resume; with the hold gone it then goes out itself.
    console.PushKey(0x011B);
    EXPECT_EQ(HandleKey(), 0x011B);
    bool resumed = false;
    // Looks through the driver calls for the request to resume sending.
    for (const std::string &line : FakeLine.TakeLog())
        resumed = resumed || line == "starttx";
    EXPECT_TRUE(resumed);
    EXPECT_EQ(Wire(), "\x1b");

    console.PushKey(0x1E61);
    HandleKey();
    EXPECT_EQ(Wire(), "a");

    // Without XON/XOFF in effect the driver's status is not consulted.
    SetXonXoff(0);
    {
        std::lock_guard<std::mutex> hold(FakeLine.mutex);
        FakeLine.comStatus = 0x08;
    }
    // With XON/XOFF off, the same held status no longer stops the key.
    console.PushKey(0x3062);
    HandleKey();
    EXPECT_EQ(Wire(), "b");
}

TEST_F(KeyboardLoop, WaitForTextFindsTheStringAndServesKeys)
{
    // A command macro on 'a' lets the test show that macros are not expanded while waiting.
    AddMacro("a", 0x1E61, "{RUN SCRIPT go.cmd}");
    static int scriptRuns;
    scriptRuns = 0;
    ScriptRunner.run = [](const char *, const char *) { scriptRuns++; };
    const char *strings[] = {"BUSY", "CONNECT"};
    SetWaitStrings(strings, 2);
    // Reset so the check on the other thread shows that WaitForText itself posts the gate while
    // waiting; afterwards it is unposted again.
    ReceiveGate.Reset();

    // Keys typed while waiting reach the link (a macro key as a plain key); then the receive
    // side delivers the text.
    console.PushKey(0x1E61);
    console.PushKey(0x3062);
    std::atomic<bool> gateWasOpen{false};
    // This thread plays the remote end: it waits until both typed keys reach the wire and notes
    // that the gate is open and the matcher active. It then feeds text; if the keys never arrived
    // it sends "BUSY", giving 0 instead of the expected 1.
    std::thread remote([&] {
        const bool typed = WaitUntil([&] {
            std::lock_guard<std::mutex> hold(FakeLine.mutex);
            return FakeLine.wire.size() >= 2;
        });
        gateWasOpen = ReceiveGate.IsPosted() && WaitTextActive();
        for (char c : std::string(typed ? "CONNECT 2400" : "BUSY"))
            MatchText(c);
    });
    const int found = WaitForText(0);
    remote.join();
    // WaitForText returns the string's index, so "CONNECT", the second string, gives 1.
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(gateWasOpen);
    EXPECT_FALSE(ReceiveGate.IsPosted());
    EXPECT_FALSE(WaitTextActive());
    EXPECT_EQ(scriptRuns, 0) << "macros act as plain keys while waiting";
    EXPECT_EQ(Wire(), "ab");
}

TEST_F(KeyboardLoop, WaitForTextEndsOnAHalt)
{
    const char *strings[] = {"never"};
    SetWaitStrings(strings, 1);
    // A halt request ends the wait at once with -1 and leaves the matcher inactive, although
    // nothing matched.
    ScriptRunner.haltRequested = [] { return true; };
    EXPECT_EQ(WaitForText(0), -1);
    EXPECT_FALSE(WaitTextActive());
}

TEST_F(KeyboardLoop, SendWithCommandsSplitsTextAroundBraces)
{
    static std::vector<std::string> runs;
    runs.clear();
    ScriptRunner.run = [](const char *name, const char *) { runs.push_back(name); };
    // Text up to a brace is sent, with ^M as CR, the braced word runs as a command, and sending
    // then carries on after the brace.
    SendWithCommands("ATDT123^M{RUN SCRIPT a.cmd}");
    EXPECT_EQ(Wire(), "ATDT123\r");
    EXPECT_EQ(runs, (std::vector<std::string>{"a.cmd"}));
    SendWithCommands("x{RUN SCRIPT b.cmd");  // an unclosed word runs to the end of the text
    EXPECT_EQ(Wire(), "x");
    EXPECT_EQ(runs, (std::vector<std::string>{"a.cmd", "b.cmd"}));
}

TEST_F(KeyboardLoop, TheDialerCommandOpensThePhoneBookScreen)
{
    AddMacro("Alt-D", 0x2000, "{DIALER}");
    console.PushKey(0x2000);
    bool gatesClosed = false;
    // The dialer screen is recognised by its help text; the middle lambda samples the gates while
    // it shows, and the listed Escape closes it.
    EXPECT_TRUE(WhileShowing([] { HandleKey(); }, "ESC to exit dialer",
                             [&] { gatesClosed = !ReceiveGate.IsPosted() && !StatusGate.IsPosted(); },
                             {0x011B}));
    EXPECT_TRUE(gatesClosed);
    EXPECT_FALSE(ScreenHas("ESC to exit dialer")) << "the screen is put back";
    EXPECT_TRUE(ReceiveGate.IsPosted());
}

}  // namespace

#include "dialer/dialer_seams.h"
#include "services/program_end.h"
#include "session/wiring.h"

namespace {

TEST_F(KeyboardLoop, TheWiringHandsTheDialerToTheSession)
{
    ASSERT_NE(DialerSeams.setSessionPassword, nullptr);
    // The input is 31 characters long and comes back as its first 24.
    DialerSeams.setSessionPassword("a password of thirty characters");
    EXPECT_STREQ(SessionPassword, "a password of thirty cha") << "the session password holds 24";
    ASSERT_NE(DialerSeams.editFile, nullptr);
    EXPECT_NE(DialerSeams.startLearning, nullptr) << "an entry marked for learning starts it";
    EXPECT_NE(EndProgramHook, nullptr);
}

TEST_F(KeyboardLoop, WiringAgainUndoesWhatATestPutInTheHooks)
{
    // Hooks are overwritten with test values, then WireProgram must put the program's own entries
    // back.
    ScriptRunner.run = [](const char *, const char *) {};
    DialerSeams.editFile = nullptr;
    WireProgram();
    EXPECT_EQ(ScriptRunner.run, &RunScript) << "the test's entry is replaced by the program's";
    EXPECT_EQ(ScriptRunner.learnStart, &LearnStart);
    EXPECT_NE(DialerSeams.editFile, nullptr);
    Config.Echo = 1;
    console.PushKey(0x1E61);
    HandleKey();
    EXPECT_EQ(TermScreen.cells[0], 'a') << "local echo reaches the terminal again";
}

}  // namespace
