// The command menu: its screen, the movement between items, choosing, leaving, and the
// new-key and key-set keys.
#include "keyboard_fixture.h"
#include "keys/help_file.h"
#include "session/command_menu.h"
#include "session/keyboard_loop.h"

namespace {

using CommandMenuScreen = KeyboardSession;

TEST(CommandMenuMovement, Table)
{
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
    for (const Case &c : cases)
        EXPECT_EQ(CommandMenuMove(c.from, c.key), c.to) << c.what;
}

std::string Choose(MemoryConsole &console, const std::vector<int> &keys)
{
    for (int k : keys)
        console.PushKey(k);
    char word[CommandWordSize];
    CommandMenu(word);
    return word;
}

TEST_F(CommandMenuScreen, EnterChoosesTheCurrentItem)
{
    struct Case { std::vector<int> keys; const char *word; };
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

TEST_F(CommandMenuScreen, AnotherKeyLeavesTheMenuUnread)
{
    const std::string before = Row(3);
    EXPECT_EQ(Choose(console, {KEY_DOWN, 0x1E61}), "");
    EXPECT_EQ(WaitKeyCode(), 0x1E61) << "the key waits for the keyboard loop";
    EXPECT_EQ(Row(3), before) << "the screen is put back";
}

TEST_F(CommandMenuScreen, ChosenCommandRunsThroughHelpScreen)
{
    int dialerRuns = 0;
    CommandSeams.phoneBookScreen = [&] { dialerRuns++; };
    console.PushKey(KEY_ENTER);
    RunCommand("HELPSCREEN");
    EXPECT_EQ(dialerRuns, 1);
}

TEST_F(CommandMenuScreen, NewKeyMovesTheCommandToAFreeKey)
{
    WriteFile("VR.MHF", "DIALER=Alt-D\n");
    AddMacro("Alt-D", 0x2000, "{DIALER}");
    AddMacro("Alt-J", 0x2400, "");
    AddMacro("Alt-K", 0x2500, "{CAPTURE}");
    int saves = 0;
    MacroSeams.saveMacros = [&] { saves++; return 0; };

    // A key whose macro is in use is refused; a free one takes the command.
    EXPECT_EQ(Choose(console, {'n', 0x2500, 'N', 0x2400, KEY_ESCAPE}), "");
    EXPECT_STREQ(MacroTable[0].text, "");
    EXPECT_STREQ(MacroTable[1].text, "{DIALER}");
    EXPECT_STREQ(MacroTable[2].text, "{CAPTURE}");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(KeyForCommand("DIALER"), "Alt-J") << "the help file follows";
}

TEST_F(CommandMenuScreen, KeySetKeyAppliesTheChosenSet)
{
    std::vector<int> sets;
    MacroSeams.applyKeySet = [&](int set) { sets.push_back(set); return 0; };
    EXPECT_EQ(Choose(console, {'k', 't', 'K', 'x', 'K', 'B', KEY_ESCAPE}), "");
    EXPECT_EQ(sets, (std::vector<int>{3, 4}));
}
}  // namespace
