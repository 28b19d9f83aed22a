// The command menu: its screen, the movement between items, choosing, leaving, and the
// new-key and key-set keys.
#include "keyboard_fixture.h"
#include "keys/help_file.h"
#include "keys/macro_file.h"
#include "screen/windows.h"
#include "session/command_menu.h"
#include "session/keyboard_loop.h"

namespace {

using CommandMenuScreen = KeyboardSession;

// Items are numbered 0 to 33 in screen order: the three grid columns hold 0-7, 8-15 and 16-23, the
// left toggles 24-28 and the right toggles 29-33, so a side step is 8 in the grid and 5 among the
// toggles (3 right goes to 11, 31 left goes to 26).
TEST(CommandMenuMovement, Table)
{
    // One movement case: the item before, the key code, the item CommandMenuMove must return, and
    // a label printed when the case fails.
    struct Case { int from; int key; int to; const char *what; };
    const Case cases[] = {
        {0, KEY_DOWN, 1, "down the first column"},
        {7, KEY_DOWN, 24, "Exit goes down to Log"},
        {15, KEY_DOWN, 16, "bottom of column 2 to top of column 3"},
        {23, KEY_DOWN, 29, "View file goes down to Doorway"},
        {28, KEY_DOWN, 29, "bottom left toggle to top right toggle"},
        {33, KEY_DOWN, 33, "the last item stays"},
        {0, KEY_UP, 0, "the first item stays"},
        {8, KEY_UP, 7, "top of column 2 to bottom of column 1"},
        {24, KEY_UP, 7, "Log goes up to Exit"},
        {29, KEY_UP, 23, "Doorway goes up to Directory's column end"},
        {30, KEY_UP, 29, "up the right toggles"},
        {3, KEY_LEFT, 3, "left in column 1 stays"},
        {11, KEY_LEFT, 3, "left from column 2"},
        {20, KEY_LEFT, 12, "left from column 3"},
        {26, KEY_LEFT, 26, "left in the left toggles stays"},
        {31, KEY_LEFT, 26, "left from the right toggles"},
        {3, KEY_RIGHT, 11, "right from column 1"},
        {12, KEY_RIGHT, 20, "right from column 2"},
        {20, KEY_RIGHT, 20, "right in column 3 stays"},
        {25, KEY_RIGHT, 30, "right from the left toggles"},
        {33, KEY_RIGHT, 33, "right in the right toggles stays"},
        {5, 0x48E0, 4, "the grey arrow keys move too"},
        {5, 0x1E61, 5, "other keys do not move"},
    };
    // CommandMenuMove is a pure function of item and key, so each case runs alone with no menu on
    // the screen.
    for (const Case &c : cases)
        EXPECT_EQ(CommandMenuMove(c.from, c.key), c.to) << c.what;
}

// Queues every key before the menu starts, so CommandMenu reads them in order from the console;
// the word it writes is returned, and an empty one means the menu ended without a choice.
std::string Choose(MemoryConsole &console, const std::vector<int> &keys)
{
    for (int k : keys)
        console.PushKey(k);
    char word[CommandWordSize];
    // Runs on the test thread and blocks until a queued key ends the menu, so every key list must
    // end with Enter, Escape or another key that closes it.
    CommandMenu(word);
    return word;
}

TEST_F(CommandMenuScreen, EnterChoosesTheCurrentItem)
{
    struct Case { std::vector<int> keys; const char *word; };
    // Traced: eight downs go 0 to 7 and then to 24, Log; three rights stop at 16 and six downs
    // reach 22, Directory; two rights and seven downs reach 23, right stays there, and four downs
    // go 29, 30, 31, 32, the 50-line toggle.
    const Case cases[] = {
        {{KEY_ENTER}, "DIALER"},
        {{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, "LOG"},
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER},
         "DOS:DIR /P"},
        {{KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT,
          KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, "LINES"},
        {{KEY_DOWN, KEY_ESCAPE}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Choose(console, c.keys), c.word);
}

// A key that is not a menu key closes the menu with an empty word but stays queued, and the rows
// under the menu are restored.
TEST_F(CommandMenuScreen, AnotherKeyLeavesTheMenuUnread)
{
    const std::string before = Row(3);
    EXPECT_EQ(Choose(console, {KEY_DOWN, 0x1E61}), "");
    EXPECT_EQ(WaitKeyCode(), 0x1E61) << "the key waits for the keyboard loop";
    EXPECT_EQ(Row(3), before) << "the screen is put back";
}

TEST_F(CommandMenuScreen, ChosenCommandRunsThroughHelpScreen)
{
    // Enter on the first item, "Dialer": the phone-book screen opens.
    console.PushKey(KEY_ENTER);
    // HELPSCREEN opens the command menu; the queued Enter takes item 0, whose phone-book screen
    // shows the dialer text, and WhileShowing presses Escape to close it.
    EXPECT_TRUE(WhileShowing([] { RunCommand("HELPSCREEN"); }, "ESC to exit dialer", nullptr, {KEY_ESCAPE}));
}

TEST_F(CommandMenuScreen, NewKeyMovesTheCommandToAFreeKey)
{
    // The help file names Alt-D as the Dialer key, so the current item, Dialer, is the command
    // being moved.
    WriteFile("VR.MHF", "DIALER=Alt-D\n");
    AddMacro("Alt-D", 0x2000, "{DIALER}");
    AddMacro("Alt-J", 0x2400, "");
    AddMacro("Alt-K", 0x2500, "{CAPTURE}");

    // A key whose macro is in use is refused; a free one takes the command.
    EXPECT_EQ(Choose(console, {'n', 0x2500, 'N', 0x2400, KEY_ESCAPE}), "");
    EXPECT_STREQ(MacroTable[0].text, "");
    EXPECT_STREQ(MacroTable[1].text, "{DIALER}");
    EXPECT_STREQ(MacroTable[2].text, "{CAPTURE}");
    // KeyForCommand reads the help file, so Alt-J here shows the file was rewritten after the
    // move.
    EXPECT_EQ(KeyForCommand("DIALER"), "Alt-J") << "the help file follows";
    // The macro file holds the moved command.
    MacroCount = 0;
    ASSERT_EQ(LoadMacros(), MACROS_LOADED) << MacroProblem();
    ASSERT_EQ(MacroCount, 3);
    EXPECT_STREQ(MacroTable[0].text, "");
    EXPECT_STREQ(MacroTable[1].text, "{DIALER}");
}

TEST_F(CommandMenuScreen, KeySetKeyAppliesTheChosenSet)
{
    AddMacro("Alt-S", 0x1F00, "");
    AddMacro("Alt-R", 0x1300, "");
    // The key-set key followed by a set letter fills the macros in table order with that set's
    // commands.
    EXPECT_EQ(Choose(console, {'k', 't', KEY_ESCAPE}), "");
    EXPECT_STREQ(MacroTable[0].text, "{SEND FILES}") << "Telix";
    EXPECT_STREQ(MacroTable[1].text, "{RECEIVE FILES}");
    EXPECT_EQ(KeyForCommand("SEND FILES"), "Alt-S") << "the help file is made again";
    // Only the last choice, the set labelled Boyan, is expected to apply; the 'x' in between
    // leaves no trace in the checks.
    EXPECT_EQ(Choose(console, {'K', 'x', 'K', 'B', KEY_ESCAPE}), "");
    EXPECT_STREQ(MacroTable[0].text, "{DUMP SCREEN}") << "Boyan";
    EXPECT_STREQ(MacroTable[1].text, "{RUN SCRIPT}");
    MacroCount = 0;
    ASSERT_EQ(LoadMacros(), MACROS_LOADED) << MacroProblem();
    EXPECT_STREQ(MacroTable[0].text, "{DUMP SCREEN}") << "the chosen set is saved";
}
}  // namespace

namespace {

// The menu with a few keys named in the help file (one name longer than its slot), echo on,
// the first item current.
TEST_F(CommandMenuScreen, GoldenScreen)
{
    // The lower-case echo name still matches the Echo toggle, and the Doorway key name is cut to
    // its 11-character slot, so the golden row shows "Alt-Minus-K" running straight into
    // "Doorway".
    WriteFile("VR.MHF", "DIALER=Alt-D\nEXIT=Alt-X\necho=Alt-3\nHANG-UP=Alt-H\nLINES=Alt-9\nLOG=Alt-1\n"
                        "DOORWAY=Alt-Minus-Key-Long\n");
    // Echo on makes the Echo toggle show ON in the golden row.
    Config.Echo = 1;
    const std::string low(80, '\xDC'), high(80, '\xDF'), blank(80, ' ');
    const std::string golden[25] = {
        low,
        "                                  Command Menu                                  ",
        high,
        high,
        " Alt-D     Phone book     \xDD Undefined Configuration  \xDD Undefined Send files     ",
        " Undefined Clear screen   \xDD Undefined Port setup     \xDD Undefined Receive files  ",
        " Undefined Scroll back    \xDD Undefined Macros         \xDD Undefined OS/2 shell     ",
        " Undefined Capture        \xDD Undefined X-late tables  \xDD Undefined Change drive   ",
        " Undefined Dump screen    \xDD Undefined Config keys    \xDD Undefined Change dir     ",
        " Undefined ANSI color     \xDD Undefined Emulation      \xDD Undefined                ",
        " Alt-H     Hang-up        \xDD Undefined Run script     \xDD Undefined Directory      ",
        " Alt-X     Exit           \xDD Undefined Learn script   \xDD Undefined View file      ",
        low,
        blank,
        high,
        "    Alt-1      Log            OFF      \xDD\xDD    Alt-Minus-KDoorway        OFF      ",
        "    Undefined  Printer        OFF      \xDD\xDD    Undefined  Status Line    ON       ",
        "    Alt-3      Echo           ON       \xDD\xDD    Undefined  Linefeeds      OFF      ",
        "    Undefined  Scroll-back    ON       \xDD\xDD    Alt-9      50 lines       OFF      ",
        "    Undefined  Xon/Xoff       OFF      \xDD\xDD    Undefined  Backspace=DEL  OFF      ",
        low,
        blank,
        blank,
        blank,
        "\xB1 Commands \xB1 <N>ewkey \xB1 <K>eyset \xB1 <Arrows> move \xB1 <ENTER> select \xB1 <ESC> exit \xB1",
    };
    // Attribute runs (row, first column, last column, attribute), 1-based, in the Cool Cyan
    // colours: border 15 on 0, bar 14 on 3, menu text 15 and key names 14 on 7, status 0 on 3.
    struct Run { int row, from, to, attr; };
    // Row 5, columns 1-26, carries the bar colour because item 0 is current; the other items use
    // 0x7E for key names and 0x7F for text.
    const Run runs[] = {
        {1, 1, 80, 0x0F}, {2, 1, 80, 0x3E}, {3, 1, 80, 0x0F}, {4, 1, 80, 0x7F},
        {5, 1, 26, 0x3E}, {5, 27, 27, 0x7F}, {5, 28, 38, 0x7E}, {5, 39, 53, 0x7F},
        {6, 1, 11, 0x7E}, {6, 12, 26, 0x7F}, {12, 55, 65, 0x7E}, {12, 66, 80, 0x7F},
        {13, 1, 80, 0x0F}, {14, 1, 80, 0x07}, {15, 1, 80, 0x0F},
        {16, 1, 15, 0x7E}, {16, 16, 39, 0x7F}, {16, 40, 41, 0x7F}, {20, 42, 56, 0x7E}, {20, 57, 80, 0x7F},
        {21, 1, 80, 0x0F}, {25, 1, 80, 0x30},
    };
    char word[CommandWordSize];
    std::vector<std::string> shown;
    std::vector<std::vector<int>> attrs;
    // WhileShowing starts the menu on a worker thread; the screen is read while the menu waits for
    // a key, and Escape is pressed only after that.
    EXPECT_TRUE(WhileShowing([&] { CommandMenu(word); }, "Command Menu", [&] {
        // The current item is drawn last.
        ASSERT_TRUE(WaitUntil([&] { return console.AttrAt(4, 0) == 0x3E; }));
        for (int r = 0; r < 25; r++) {
            shown.push_back(console.RowText(r));
            std::vector<int> a;
            for (int c = 0; c < 80; c++)
                a.push_back(console.AttrAt(r, c));
            attrs.push_back(a);
        }
    }, {KEY_ESCAPE}));
    // Guards the indexed loops below, which would read past the vectors if the snapshot never ran.
    ASSERT_EQ(shown.size(), 25u);
    for (int r = 0; r < 25; r++)
        EXPECT_EQ(shown[r], golden[r]) << "row " << r + 1;
    for (const Run &run : runs)
        for (int c = run.from; c <= run.to; c++)
            EXPECT_EQ(attrs[run.row - 1][c - 1], run.attr) << "row " << run.row << " column " << c;
    EXPECT_EQ(std::string(word), "");
    EXPECT_FALSE(ScreenHas("Command Menu")) << "the screen is put back";
}

}  // namespace

namespace {

// The help-file name comes from the macro file name with its extension replaced by .MHF:
// "keys/MINE.MAC" gives "keys/MINE.MHF", and "NOEXT" gives "NOEXT.MHF".
TEST_F(CommandMenuScreen, HelpFileNamesFollowTheMacroFile)
{
    std::snprintf(Config.MacroFile, sizeof Config.MacroFile, "%s", "keys/MINE.MAC");
    std::filesystem::create_directory("keys");
    // Written in lower case with CR LF lines, so the lookup below must match the file name
    // regardless of case and strip the CR.
    WriteFile("keys/mine.mhf", "EXIT=Alt-X\r\n");
    EXPECT_EQ(HelpFileName(), "keys/MINE.MHF");
    EXPECT_EQ(KeyForCommand("exit"), "Alt-X") << "a file differing only in case, CR LF lines";
    // A command with no entry in the help file gives this placeholder rather than an empty string.
    EXPECT_EQ(KeyForCommand("DIALER"), "<Undefined!>");
    std::snprintf(Config.MacroFile, sizeof Config.MacroFile, "%s", "NOEXT");
    EXPECT_EQ(HelpFileName(), "NOEXT.MHF");
}

TEST_F(CommandMenuScreen, MakingTheHelpFileListsTheMacrosWithCommands)
{
    // MakeHelpFile lists only macros whose text holds a {COMMAND}, in table order: "ATZ^M{DIALER}"
    // still gives DIALER=Alt-D, and "plain text" gives no line.
    AddMacro("Alt-D", 0x2000, "ATZ^M{DIALER}");
    AddMacro("Alt-A", 0x1E00, "plain text");
    AddMacro("Alt-X", 0x2D00, "{EXIT}");
    ASSERT_EQ(MakeHelpFile(), 0);
    FILE *f = std::fopen("VR.MHF", "r");
    ASSERT_NE(f, nullptr);
    // Zeroed, and fread is limited to one byte less than the buffer, so the text always stays
    // terminated.
    char text[128] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n), "DIALER=Alt-D\nEXIT=Alt-X\n");
}

}  // namespace
