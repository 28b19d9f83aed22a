// The command dispatcher: toggles with and without arguments, the line modes, the status line,
// the commands that open other folders' screens, and the bottom row put back afterwards.
#include "config/config_file.h"
#include "keyboard_fixture.h"
#include "screen/message_box.h"
#include "session/keyboard_loop.h"
#include "session/wait_text.h"

namespace {

using Commands = KeyboardSession;

constexpr int AnyKey = 0x3920;  // ends a status box's half-second wait at once
constexpr int KeyRight = 0x4D00;

// What the session asked the script runner for, in place of running REXX.
std::vector<std::string> ScriptRuns;     // "name|arguments"
// Stands in for ScriptRunner.run and records each call as one "name|arguments" entry.
void RecordScriptRun(const char *name, const char *args)
{
    ScriptRuns.push_back(std::string(name) + "|" + args);
}

// Queues one AnyKey for each status box the command is expected to show. Tests pass 0 where no box
// appears, so that no leftover key is read by a later step.
void RunWord(MemoryConsole &console, const char *word, int boxes = 1)
{
    for (int i = 0; i < boxes; i++)
        console.PushKey(AnyKey);
    RunCommand(word);
}

TEST_F(Commands, EchoArgumentsSetTheStateAndTheBareWordToggles)
{
    struct Case { int before; const char *word; int after; };
    // ON and OFF set the state, the bare word toggles it, arguments are matched in any case, and
    // an unknown argument starting from 1 is expected to end at 0.
    const Case cases[] = {
        {0, "ECHO ON", 1}, {1, "ECHO ON", 1}, {1, "ECHO OFF", 0}, {0, "ECHO OFF", 0},
        {0, "ECHO", 1},    {1, "ECHO", 0},    {0, "echo on", 1},  {1, "ECHO MAYBE", 0},
    };
    for (const Case &c : cases) {
        Config.Echo = static_cast<int16_t>(c.before);
        RunWord(console, c.word);
        EXPECT_EQ(Config.Echo, c.after) << c.word << " from " << c.before;
    }
}

TEST_F(Commands, XflowAndLinefeedsTakeTheSameArguments)
{
    // The flag pointer lets one table cover both XonXoff and LineFeeds.
    struct Case { int16_t *flag; int before; const char *word; int after; };
    const Case cases[] = {
        {&Config.XonXoff, 1, "XFLOW OFF", 0}, {&Config.XonXoff, 0, "XFLOW OFF", 0},
        {&Config.XonXoff, 0, "XFLOW ON", 1},  {&Config.XonXoff, 1, "XFLOW", 0},
        {&Config.LineFeeds, 1, "LINEFEEDS ON", 1}, {&Config.LineFeeds, 1, "LINEFEEDS OFF", 0},
        {&Config.LineFeeds, 0, "LINEFEEDS", 1},
    };
    for (const Case &c : cases) {
        *c.flag = static_cast<int16_t>(c.before);
        // Brings the port into line with the flag before each case, so the check below shows that
        // the command itself kept them together, including in the LINEFEEDS cases, which leave
        // XonXoff alone.
        SetXonXoff(Config.XonXoff);
        RunWord(console, c.word);
        EXPECT_EQ(*c.flag, c.after) << c.word << " from " << c.before;
        EXPECT_EQ(GetXonXoff() != 0, Config.XonXoff != 0) << c.word << ": the port follows";
    }
}

TEST_F(Commands, LinesSwitchesBetweenTheTwoModes)
{
    // From 25 rows, LINES switches to 50. The status line, still on from SetUp, takes the last
    // row, which leaves the terminal and the text window 49 rows.
    RunWord(console, "LINES", 0);
    EXPECT_EQ(ConsoleRows(), 50);
    EXPECT_EQ(Config.ExtendedRows, 50);
    EXPECT_EQ(Config.ScreenRows, 50);
    EXPECT_EQ(Config.StatusRow, 50);
    EXPECT_EQ(TermScreen.rows, 49);
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.winBottom, 49);

    RunWord(console, "LINES", 0);
    EXPECT_EQ(ConsoleRows(), 25);
    EXPECT_EQ(Config.ExtendedRows, 0);
    EXPECT_EQ(Config.ScreenRows, 25);
    EXPECT_EQ(Config.StatusRow, 25);
    EXPECT_EQ(TermScreen.rows, 24);
    GetTextInfo(info);
    EXPECT_EQ(info.winBottom, 24);
}

TEST_F(Commands, TallModeKeepsAHiddenStatusRowHidden)
{
    // A status row of 0 stays 0 in the tall mode, while going back with CGA25 sets it to row 25.
    Config.StatusRow = 0;
    RunWord(console, "EGA43", 0);
    EXPECT_EQ(Config.StatusRow, 0);
    EXPECT_EQ(Config.ScreenRows, 50);
    RunWord(console, "CGA25", 0);
    EXPECT_EQ(Config.StatusRow, 25);
}

TEST_F(Commands, StatusRebuildsTheTerminalWithOrWithoutTheStatusRow)
{
    TermWrite("old text");
    // SetUp left the status line on, so the first STATUS turns it off: the terminal is rebuilt
    // with all 25 rows and starts empty.
    RunWord(console, "STATUS", 0);
    EXPECT_EQ(Config.StatusLine, 0);
    EXPECT_EQ(TermScreen.rows, 25);
    EXPECT_EQ(TermScreen.cells[0], ' ') << "the terminal starts clear";
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.winBottom, 25);

    RunWord(console, "STATUS", 0);
    EXPECT_EQ(Config.StatusLine, 1);
    EXPECT_EQ(TermScreen.rows, 24);
    GetTextInfo(info);
    EXPECT_EQ(info.winBottom, 24);
}

TEST_F(Commands, ClrscrClearsInTheTerminalColours)
{
    Config.TerminalFg = 14;
    Config.TerminalBg = 1;
    TermWrite("something");
    RunWord(console, "CLRSCR", 0);
    EXPECT_EQ(TermScreen.cells[0], ' ');
    // The cells alternate character and attribute, so 0x1E is background 1 in the high nibble and
    // foreground 14 in the low one.
    EXPECT_EQ(TermScreen.cells[1], 0x1E);
    EXPECT_EQ(TermGetCol(), 1);
    EXPECT_EQ(TermGetRow(), 1);
}

TEST_F(Commands, BackspaceIsDelRewritesTheOutputEntryAndSavesIt)
{
    Config.BackspaceIsDel = 0;
    RunWord(console, "BSISDEL");
    // Entry 8, backspace, now sends 127.
    EXPECT_EQ(OutputTranslateTable[8], 127);
    EXPECT_EQ(Config.BackspaceIsDel, 1);
    // After a restart (defaults, then the files) the toggle and the table still agree.
    auto restart = [] {
        OutputTranslateTable[8] = 8;
        Config.BackspaceIsDel = 0;
        LoadTranslateTable(TRANSLATE_OUTPUT);
    };
    restart();
    EXPECT_EQ(OutputTranslateTable[8], 127);
    EXPECT_EQ(Config.BackspaceIsDel, 1);
    RunWord(console, "bsisdel");
    EXPECT_EQ(OutputTranslateTable[8], 8);
    EXPECT_EQ(Config.BackspaceIsDel, 0);
    restart();
    EXPECT_EQ(OutputTranslateTable[8], 8);
    EXPECT_EQ(Config.BackspaceIsDel, 0);
    // An empty problem text means the file loaded without error each time.
    EXPECT_EQ(TranslateProblem(), "");
}

TEST_F(Commands, DoorwayTogglesAndRemembersItsKeyName)
{
    WriteFile("VR.MHF", "DIALER=Alt-D\nDOORWAY=Alt-6\n");
    Config.Doorway = 0;
    RunWord(console, "DOORWAY");
    EXPECT_EQ(Config.Doorway, 1);
    // Turning Doorway on stores the key name the help file gives for it.
    EXPECT_STREQ(DoorwayKeyName, "Alt-6");
    RunWord(console, "DOORWAY");
    EXPECT_EQ(Config.Doorway, 0);
}

TEST_F(Commands, PasswordIsSentWithACarriageReturn)
{
    std::snprintf(SessionPassword, sizeof SessionPassword, "%s", "s3cret");
    RunWord(console, "PASSWORD", 0);
    EXPECT_EQ(Wire(), "s3cret\r");
}

TEST_F(Commands, HangUpSendsTheModemStringWhenCarrierStays)
{
    std::snprintf(Config.ModemHangup, sizeof Config.ModemHangup, "%s", "+++ATH0^M");
    RunWord(console, "HANG-UP");
    // The ^M at the end of the modem string goes out as a carriage return.
    EXPECT_EQ(Wire(), "+++ATH0\r");
    bool dtrDropped = false;
    // A "modem 00" entry in the line log counts as the DTR drop.
    for (const std::string &line : FakeLine.TakeLog())
        dtrDropped = dtrDropped || line.rfind("modem 00", 0) == 0;
    EXPECT_TRUE(dtrDropped);

    {
        std::lock_guard<std::mutex> hold(FakeLine.mutex);
        FakeLine.modemStatus = 0x30;  // no carrier
    }
    // With modemStatus set to 0x30, a second hang-up sends nothing on the wire.
    RunWord(console, "HANG-UP");
    EXPECT_EQ(Wire(), "");
}

TEST_F(Commands, SendBreakHoldsTheBreakWhileTheBoxIsUp)
{
    // Clears earlier log entries, so exactly one "on" followed by one "off" is expected.
    FakeLine.TakeLog();
    RunWord(console, "SEND BREAK");
    std::vector<std::string> breaks;
    for (const std::string &line : FakeLine.TakeLog())
        if (line.rfind("break", 0) == 0)
            breaks.push_back(line);
    EXPECT_EQ(breaks, (std::vector<std::string>{"break on", "break off"}));
}

TEST_F(Commands, ExitAnsweredNoKeepsRunningAndPutsTheScreenBack)
{
    const std::string before = Row(10);
    std::string question;
    EXPECT_TRUE(WhileShowing([] { RunCommand("EXIT"); }, "Are you sure you want to exit?",
                             [&] { for (int r = 5; r <= 13; r++) question += Row(r); }, {'n'}));
    EXPECT_NE(question.find("Exit Vantorel"), std::string::npos);
    EXPECT_EQ(Row(10), before);
}

TEST_F(Commands, ConfigEmuToQuorixTurnsXonXoffOff)
{
    Config.XonXoff = 1;
    SetXonXoff(1);
    Config.Emulation = 0;
    // The emulation menu steps TTY, ANSI, Quorix; the XON/XOFF box then closes at a key.
    EXPECT_TRUE(WhileShowing([] { RunCommand("CONFIGEMU"); }, "Terminal emulation", nullptr,
                             {KeyEnter, KeyEnter, KeyEscape, AnyKey}));
    EXPECT_EQ(Config.XonXoff, 0);
    EXPECT_EQ(GetXonXoff(), 0);
    EXPECT_EQ(Config.Emulation, 2);
}

TEST_F(Commands, ConfigReloadsAndAppliesTheLineModeAndStatusLine)
{
    // In the setup menus the status line goes off and the 50-line mode on ("L" and "V" in the
    // Defaults drop-down), and the file is saved; the menus report the line-mode change.
    Config.StatusLine = 1;
    // Saves the status line as on, so the changes made in the menus must come from this run.
    ASSERT_EQ(SaveConfig(), 0);
    int menus = 0;
    // Tables changed in the file since they were loaded.
    std::vector<uint8_t> xlt(XLT_SIZE);
    TranslateTable in{}, out{};
    for (int i = 0; i < TranslateTableSize; i++)
        in[i] = out[i] = static_cast<uint16_t>(i);
    in[13] = 10;
    out[65] = 0;
    EncodeTranslateFile(in, out, xlt.data());
    FILE *f = std::fopen("VR.XLT", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(xlt.data(), 1, xlt.size(), f), xlt.size());
    std::fclose(f);
    // Clears the log, so the "flush in" check sees only what CONFIG caused.
    FakeLine.TakeLog();
    // CONFIG blocks on menu keys, so it runs on its own thread; each step waits for its text
    // before queuing that step's keys.
    std::thread setup([] { RunCommand("CONFIG"); });
    const struct Step { const char *text; std::vector<int> keys; } steps[] = {
        {"Emulations", {KeyRight, KeyEnter}},
        {"Echo Keystrokes", {'L', 'V', KeyEscape, KeyEscape}},
        {"Save configuration", {KeyEnter}},
    };
    int stepsShown = 0;
    for (const Step &step : steps) {
        if (!WaitUntil([&] { return ScreenHas(step.text); }))
            break;
        stepsShown++;
        for (int key : step.keys)
            console.PushKey(key);
    }
    if (stepsShown < 3)  // leave the menus of a failed test without saving
        for (int key : std::vector<int>{KeyEscape, KeyEscape, KeyEscape, 0x5000, KeyEnter})
            console.PushKey(key);
    setup.join();
    // Counts as one finished pass through the menus only when all three steps appeared.
    menus = stepsShown == 3 ? 1 : 0;
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(Config.StatusLine, 0);
    EXPECT_EQ(Config.ScreenRows, 50);
    // With the status line off, the terminal uses all 50 rows.
    EXPECT_EQ(TermScreen.rows, 50);
    EXPECT_EQ(InputTranslateTable[13], 10) << "both tables are read again";
    EXPECT_EQ(OutputTranslateTable[65], 0);
    bool flushed = false;
    for (const std::string &line : FakeLine.TakeLog())
        flushed = flushed || line == "flush in";
    EXPECT_TRUE(flushed) << "the port is opened again and flushed";
}

TEST_F(Commands, DialerRunsThePendingScriptAfterwards)
{
    // The runner lambda captures nothing, so it reaches the fixture through this static pointer.
    static decltype(this) self;
    self = this;
    ScriptRuns.clear();
    ScriptRunner.run = [](const char *name, const char *args) {
        // Marks the arguments when the dialer screen is still up, so an unmarked entry shows the
        // script ran after the screen closed.
        RecordScriptRun(name, self->ScreenHas("ESC to exit dialer") ? (std::string(args) + " (screen open)").c_str() : args);
    };
    // The script a connection from the phone book leaves pending.
    std::snprintf(PendingScript, sizeof PendingScript, "%s", "LOGON.CMD");
    EXPECT_TRUE(WhileShowing([&] { RunWord(console, "DIALER", 0); }, "ESC to exit dialer", nullptr, {KEY_ESCAPE}));
    EXPECT_EQ(ScriptRuns, (std::vector<std::string>{"LOGON.CMD|"})) << "once, after the screen closed";
    EXPECT_EQ(PendingScript[0], 0);
}

TEST_F(Commands, RunScriptWithANameUsesTheLastParameters)
{
    ScriptRuns.clear();
    ScriptRunner.run = RecordScriptRun;
    std::snprintf(LastScriptArguments, sizeof LastScriptArguments, "%s", "fast");
    // A name given with the command runs at once, with the parameters stored from the last run.
    RunWord(console, "RUN SCRIPT ./Logon.cmd", 0);
    EXPECT_EQ(ScriptRuns, (std::vector<std::string>{"./Logon.cmd|fast"}));
}

void TypeKeys(MemoryConsole &console, const std::string &text)
{
    for (char c : text)
        console.PushKey(c == '\r' ? int{KEY_ENTER} : c == 27 ? int{KEY_ESCAPE} : int{static_cast<unsigned char>(c)});
}

TEST_F(Commands, RunScriptAsksForTheNameAndTheParameters)
{
    ScriptRuns.clear();
    ScriptRunner.run = RecordScriptRun;
    LastScriptArguments[0] = 0;
    TypeKeys(console, "go.cmd\rfast slow\r");
    RunWord(console, "RUN SCRIPT", 0);
    EXPECT_EQ(ScriptRuns, (std::vector<std::string>{"go.cmd|fast slow"}));

    // Escape at the parameter prompt runs nothing and keeps the last parameters.
    TypeKeys(console, "other.cmd\r\x1b");
    RunWord(console, "RUN SCRIPT", 0);
    EXPECT_EQ(ScriptRuns.size(), 1u);
    EXPECT_STREQ(LastScriptArguments, "fast slow");
}

TEST_F(Commands, LearnScriptAsksUntilAFileCanBeMadeAndStopsWhenLearning)
{
    // Static because the ScriptRunner hooks below are lambdas that capture nothing.
    static std::vector<std::string> starts;
    static bool learning;
    static int stops;
    starts.clear();
    learning = false;
    stops = 0;
    ScriptRunner.learning = [] { return learning; };
    ScriptRunner.learnStop = [] { stops++; learning = false; };
    // Fails the first start and succeeds on the second, so the command must ask again; the lone
    // second Enter gives "learn.cmd" again, which shows the repeated prompt offers the earlier
    // name.
    ScriptRunner.learnStart = [](const char *path) {
        starts.push_back(path);
        learning = starts.size() > 1;
        return learning ? 0 : -1;
    };
    RecentCharsPut('x');
    TypeKeys(console, "learn.cmd\r\r");
    RunWord(console, "LEARN SCRIPT", 0);
    EXPECT_EQ(starts, (std::vector<std::string>{"learn.cmd", "learn.cmd"}));
    // The recent-character count is back to 0 once learning has started.
    EXPECT_EQ(RecentCharsCount(), 0);
    // Run while learning, the command stops learning once rather than asking for a name.
    RunWord(console, "LEARN SCRIPT", 0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(learning);
}

TEST_F(Commands, TransferCommandsOpenTheirMenus)
{
    ProtocolEntry &row = Config.ProtocolTable[0];
    // Protocol row 0 is replaced for both menus and put back at the end of the test.
    const ProtocolEntry saved = row;
    std::snprintf(row.Name, sizeof row.Name, "%s", "Zmodem batch");
    row.HotKey = 'Z';
    std::snprintf(row.SendCommand1, sizeof row.SendCommand1, "%s", "@ZMODEM");
    std::snprintf(row.ReceiveCommand1, sizeof row.ReceiveCommand1, "%s", "@ZMODEM");
    struct Case { const char *word; const char *title; };
    const Case cases[] = {{"RECEIVE FILES", "Receive File"}, {"SEND FILES", "Send Files"}};
    for (const Case &c : cases) {
        std::string menu;
        // The title can show before the rows below it are drawn: wait for the row as well.
        EXPECT_TRUE(WhileShowing([&] { RunCommand(c.word); }, c.title,
                                 [&] {
                                     WaitUntil([&] { return ScreenHas("Zmodem batch"); });
                                     menu = Row(3) + Row(4);
                                 },
                                 {KEY_ESCAPE}))
            << c.word;
        EXPECT_NE(menu.find("Zmodem batch"), std::string::npos) << menu;
    }
    // After both menus close, "Drive" no longer appears anywhere on the screen.
    EXPECT_TRUE(ScreenHas("Drive") == false) << "the disk status box closed with the menu";
    row = saved;
}

TEST_F(Commands, TheBottomRowIsPutBackAfterACommand)
{
    ShowStatusText("bottom row as it was", 25);
    const std::string before = Row(25);
    // KEYCONFIG shows its help line on row 25; the row must read as before once Escape closes that
    // menu.
    console.PushKey(KEY_ESCAPE);   // leaves the keyboard menu, which showed its help line
    RunWord(console, "KEYCONFIG", 0);
    EXPECT_EQ(Row(25), before);
}

TEST_F(Commands, HeapWalkListsTheHeapAtTheCursor)
{
    // An empty full-width window puts the heap listing at row 1.
    SetTextWindow(1, 1, 80, 24);
    ClearWindow();
    RunWord(console, "HEAPWALK", 0);
    EXPECT_EQ(Row(1).substr(0, 25), "Addr        Size   Status");
    EXPECT_EQ(Row(2).substr(0, 25), "----        ----   ------");
    EXPECT_NE(Row(3).find("used"), std::string::npos);
    EXPECT_TRUE(ScreenHas("TOTAL BYTES: "));
}

TEST_F(Commands, UnknownWordsDoNothing)
{
    TermWrite("keep");
    // Unknown words send nothing and leave the terminal text as it was.
    RunWord(console, "FROBNICATE", 0);
    RunWord(console, "NOTHING", 0);
    EXPECT_EQ(Wire(), "");
    EXPECT_EQ(TermScreen.cells[0], 'k');
}

}  // namespace
