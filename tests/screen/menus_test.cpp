/*
 * Checks MenuSelect, ShowHelpLine and MenuBar against the fixture's memory console. Item gives
 * every entry the Snapshot callback, which records the entry's tag and a copy of all 25 rows into
 * globals, so a test can see the screen while an item's operation runs. SetUp points the global
 * console at the fixture's mem and clears both records before each test. Layout fills one
 * MenuLayout for a framed box whose list is five rows high, and every item list ends with the
 * "!END!" entry from End. Attributes follow background * 16 + foreground, e.g. text 15 on 1 gives
 * 0x1F.
 */
#include "screen/menus.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/windows.h"
#include "windows_fixture.h"

namespace {

// Indexed by item; the fourth item shows "edit 3" while its operation runs.
const char *const Help[] = {"help 0", "help 1", "help 2", "help 3", "help 4", "help 5",
                            "help 6", "help 7", "help 8", "help 9", "help 10", "help 11"};
const char *const EditHelp[] = {"edit 0", "edit 1", "edit 2", "edit 3", "edit 4", "edit 5",
                                "edit 6", "edit 7", "edit 8", "edit 9", "edit 10", "edit 11"};

// Screens captured and items called while a menu runs.
std::vector<std::string> snapshots;
std::vector<int> called;
MemoryConsole *console = nullptr;

// data holds a small integer packed by Tag; the cast back recovers it, e.g. Tag(7) gives 7.
void Snapshot(void *data)
{
    called.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    std::string rows;
    for (int r = 0; r < 25; r++)
        rows += console->RowText(r) + "\n";
    snapshots.push_back(rows);
}

// item{} zeroes the whole item, so copying at most one byte less than the label buffer leaves it
// terminated. hotkeyPos counts from 1: 3 on " Beta" picks 'e'.
MenuItem Item(const char *label, char type, int hotkey = 0, void *data = nullptr,
              int labelCells = 14, int valueCells = 8, int maxLength = 8)
{
    MenuItem item{};
    std::strncpy(item.label, label, sizeof item.label - 1);
    item.labelCells = labelCells;
    item.valueCells = valueCells;
    item.maxLength = maxLength;
    item.hotkeyPos = hotkey;
    item.type = type;
    item.callback = Snapshot;
    item.data = data;
    return item;
}

// The "!END!" label ends the list MenuSelect walks.
MenuItem End()
{
    return Item("!END!", 'n');
}

void *Tag(int n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

class MenusTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // The base setup runs first so that mem is ready before the global console points at it.
        ScreenTest::SetUp();
        console = &mem;
        snapshots.clear();
        called.clear();
    }

    // A box at columns 10-40, rows 3-9: five list rows from window row 1, column 2.
    MenuLayout Layout(std::vector<MenuItem> &items)
    {
        MenuLayout s;
        s.left = 10;
        s.top = 3;
        s.right = 40;
        s.bottom = 9;
        s.helpRow = &Config.StatusRow;
        s.items = items.data();
        s.helpTexts = Help;
        s.editHelpTexts = EditHelp;
        s.firstRow = 0;
        s.firstColumn = 1;
        s.lineWidth = 26;
        s.helpFg = 0;
        s.helpBg = 3;
        s.textFg = 15;
        s.textBg = 1;
        s.hotkeyFg = 14;
        s.frameFg = 15;
        s.frameBg = 1;
        s.barFg = 0;
        s.barBg = 7;
        s.title = "Setup";
        return s;
    }
};

TEST_F(MenusTest, PageWithValuesHotKeysAndBlankRowsBelow)
{
    int16_t number = -42, hex = 0x3f8;
    int32_t speed = 38400;
    std::vector<MenuItem> items = {
        Item(" Port", 'd', 2, &number), Item(" Speed", 'l', 2, &speed),
        Item(" Address", 'h', 2, &hex), Item(" Init", 'f', 2, Tag(0)), End()};
    MenuLayout s = Layout(items);
    const std::string before = Screen();
    // Down moves to Speed and 'i' jumps to Init and runs its callback, which takes the only
    // snapshot; Escape then returns -1.
    Keys({KeyDown, 'i', KeyEscape});
    EXPECT_EQ(MenuSelect(s), -1);
    ASSERT_EQ(snapshots.size(), 1u);
    std::vector<std::string> rows;
    // Splits the snapshot into rows at each newline.
    for (size_t at = 0; at < snapshots[0].size(); at = snapshots[0].find('\n', at) + 1)
        rows.push_back(snapshots[0].substr(at, snapshots[0].find('\n', at) - at));
    // The list starts at column 12 (window column 2) on row 4.
    auto pad = [](std::string text, size_t n) { text.resize(n, ' '); return text; };
    // Screen row 3, columns 10 to 40: the 31 cells of the frame's top edge with the title in it.
    EXPECT_EQ(rows[2].substr(9, 31),
              "\xD5\xCD\xCD\xCD\xCD Setup \xCD" + std::string(17, '\xCD') + "\xB8");
    // Each list row is a 14-cell label followed by the value padded to the remaining 12 of 26
    // cells; a hex value is shown in lowercase without a prefix.
    EXPECT_EQ(rows[3].substr(11, 26), pad(" Port", 14) + pad("-42", 12));
    EXPECT_EQ(rows[4].substr(11, 26), pad(" Speed", 14) + pad("38400", 12));
    EXPECT_EQ(rows[5].substr(11, 26), pad(" Address", 14) + pad("3f8", 12));
    EXPECT_EQ(rows[6].substr(11, 26), pad(" Init", 14) + std::string(8, '\xB0') + "    ")
        << "a string value is filled with light shade";
    EXPECT_EQ(rows[7].substr(11, 26), std::string(26, ' ')) << "blank row below the last item";
    // The 25th row holds "edit 3" padded to 79 cells plus a shade character in column 80 (6 + 73 =
    // 79).
    EXPECT_EQ(rows[24].substr(0, 80), "edit 3" + std::string(73, ' ') + "\xB1")
        << "the edit help while the item's operation runs";

    // After leaving, everything under the box is back; the help row keeps the last help.
    EXPECT_EQ(Screen().substr(0, 24 * 160), before.substr(0, 24 * 160));
}

TEST_F(MenusTest, ColoursOfLabelsHotKeysAndTheBar)
{
    std::vector<MenuItem> items = {Item(" Alpha", 'f', 2, Tag(0)), Item(" Beta", 'f', 3, Tag(1)),
                                   End()};
    MenuLayout s = Layout(items);
    // Capture attributes from inside the callback of the second item.
    static MenusTest *self;
    self = this;
    static std::string attrs;
    items[1].callback = [](void *) {
        const std::map<uint8_t, char> legend = {{0x1F, 't'}, {0x1E, 'h'}, {0x70, 'b'}};
        // Row 4 is Alpha: a text-coloured blank at column 12, then its hot key 'A' in 0x1E. Row 5
        // is Beta under the bar.
        attrs = self->AttrRow(4, 12, 20, legend) + "|" + self->AttrRow(5, 12, 20, legend);
    };
    // 'e' is Beta's hot key; the jump makes Beta current and runs its callback.
    Keys({'e', KeyEscape});
    MenuSelect(s);
    EXPECT_EQ(attrs, "thttttttt|bbbbbbbbb");
}

TEST_F(MenusTest, OnATerminalWithoutColoursOnlyTheBarHasABackground)
{
    // A background shows as reverse video there: only the bar may have one.
    struct Case { bool colours; const char *rows; };
    // The check is whether any background bit (mask 0x70) is set; shade(3) reads the frame row
    // above the list.
    const Case cases[] = {
        {true, "rrrrrrrrr|rrrrrrrrr|rrrrrrrrr"},
        {false, "nnnnnnnnn|rrrrrrrrr|nnnnnnnnn"},
    };
    for (const Case &c : cases) {
        std::vector<MenuItem> items = {Item(" Alpha", 'f', 2, Tag(0)), Item(" Beta", 'f', 3, Tag(1)),
                                       End()};
        MenuLayout s = Layout(items);
        // The layout takes the configured colours before the console's colour support is set for
        // the case.
        UseConfiguredMenuColours(s);
        mem.SetColours(c.colours);
        static MenusTest *self;
        self = this;
        static std::string rows;
        items[1].callback = [](void *) {
            auto shade = [](int row) {
                std::string cells;
                for (int col = 12; col < 21; col++)
                    cells += (self->mem.AttrAt(row - 1, col - 1) & 0x70) ? 'r' : 'n';
                return cells;
            };
            rows = shade(4) + "|" + shade(5) + "|" + shade(3);
        };
        Keys({'e', KeyEscape});
        MenuSelect(s);
        EXPECT_EQ(rows, c.rows) << "colours " << c.colours;
    }
    mem.SetColours(true);
}

TEST_F(MenusTest, MovingAndLeavingWithAReturnItem)
{
    std::vector<MenuItem> items;
    // Twelve 'r' items: Enter returns the current index, with PgDn and PgUp moving five.
    for (int i = 0; i < 12; i++)
        items.push_back(Item(("Item " + std::to_string(i)).c_str(), 'r'));
    items.push_back(End());
    struct Case {
        std::vector<int> keys;
        int result;
        const char *what;
    };
    const Case cases[] = {
        {{KeyEnter}, 0, "Enter on the first item"},
        {{KeyDown, KeyDown, KeyEnter}, 2, "down twice"},
        {{KeyUp, KeyEnter}, 0, "up stops at the first"},
        {{KeyPgDn, KeyEnter}, 5, "a page is five rows"},
        {{KeyPgDn, KeyPgDn, KeyPgDn, KeyEnter}, 11, "page down stops at the last"},
        {{KeyEnd, KeyUp, KeyEnter}, 10, "end, then up"},
        {{KeyEnd, KeyPgUp, KeyEnter}, 6, "page up"},
        {{KeyEnd, KeyHome, KeyEnter}, 0, "home"},
        {{KeyEscape}, -1, "the exit key"},
    };
    // A fresh layout per case, so every case starts from the top.
    for (const Case &c : cases) {
        MenuLayout s = Layout(items);
        for (int k : c.keys)
            mem.PushKey(k);
        EXPECT_EQ(MenuSelect(s), c.result) << c.what;
    }
}

TEST_F(MenusTest, ListScrollsToKeepTheCurrentItemVisible)
{
    std::vector<MenuItem> items;
    for (int i = 0; i < 12; i++)
        items.push_back(Item(("Item " + std::to_string(i)).c_str(), 'f', 0, Tag(i)));
    items.push_back(End());
    MenuLayout s = Layout(items);
    // The two Enters take two snapshots: one after End, one after Home and PgDn.
    Keys({KeyEnd, KeyEnter, KeyHome, KeyPgDn, KeyEnter, KeyEscape});
    MenuSelect(s);
    ASSERT_EQ(snapshots.size(), 2u);
    auto row = [](const std::string &shot, int r) {
        size_t at = 0;
        for (int i = 1; i < r; i++)
            at = shot.find('\n', at) + 1;
        // Offset 11 is screen column 12, where the list starts; eight cells are read.
        return shot.substr(at + 11, 8);
    };
    EXPECT_EQ(row(snapshots[0], 4), "Item 7  ") << "End shows the last page";
    EXPECT_EQ(row(snapshots[0], 8), "Item 11 ");
    EXPECT_EQ(row(snapshots[1], 4), "Item 1  ") << "Page Down puts the item on the last row";
    EXPECT_EQ(row(snapshots[1], 8), "Item 5  ");
}

TEST_F(MenusTest, HotKeys)
{
    std::vector<MenuItem> items = {Item(" Apple", 'f', 2, Tag(0)), Item(" Banana", 'f', 2, Tag(1)),
                                   Item(" Avocado", 'f', 2, Tag(2)), Item(" Cherry", 'r', 2),
                                   End()};
    {
        MenuLayout s = Layout(items);
        // Matching ignores case: from Apple, 'a' goes to Avocado, the next 'a' wraps to Apple,
        // then 'A' goes to Avocado again.
        Keys({'a', 'a', 'A', KeyEscape});
        MenuSelect(s);
        EXPECT_EQ(called, (std::vector<int>{2, 0, 2})) << "same letter moves from one to the next";
    }
    {
        called.clear();
        MenuLayout s = Layout(items);
        Keys({'z', KeyEnter, KeyEscape});
        MenuSelect(s);
        EXPECT_EQ(called, (std::vector<int>{0})) << "a letter that is no hot key moves nothing";
    }
    {
        MenuLayout s = Layout(items);
        s.startItem = 4;
        Keys({'c'});
        // For the 'r' item Cherry, its hot key returns its index, 3.
        EXPECT_EQ(MenuSelect(s), 3) << "the hot key of the current item selects it";
    }
}

TEST_F(MenusTest, EnterEditsEachValueType)
{
    int16_t number = 5, hex = 0x10, on = 0, yes = 1;
    int32_t speed = 2400;
    char name[9] = "ATZ";
    char letter = 'V';
    std::vector<MenuItem> items = {
        Item(" Number", 'd', 0, &number),  Item(" Speed", 'l', 0, &speed),
        Item(" Hex", 'h', 0, &hex),        Item(" Name", 's', 0, name),
        Item(" Letter", 'c', 0, &letter),  Item(" On", 'o', 0, &on),
        Item(" Yes", 'y', 0, &yes),        Item(" Done", 'r'),
        End()};
    MenuLayout s = Layout(items);
    // In Number, 'x' and '-' leave no mark, giving 12; in Hex, 'g' is dropped, giving af; 'o'
    // turns 0 into 1 and 'y' turns 1 into 0.
    Keys({KeyEnter, KeyEnd, KeyBackspace, '1', 'x', '-', '2', KeyEnter,   // 5 -> 12
          KeyDown, KeyEnter, KeyEnd, '0', '0', KeyEnter,                   // 2400 -> 240000
          KeyDown, KeyEnter, KeyDelete, KeyDelete, 'A', 'g', 'f', KeyEnter, // -> 0xaf
          KeyDown, KeyEnter, KeyEnd, '&', 0x1B, 'Q', KeyEnter,             // ATZ&Q, no ESC
          KeyDown, KeyEnter, 'T', KeyEnter,                                // letter T
          KeyDown, KeyEnter,                                               // On
          KeyDown, KeyEnter,                                               // No
          KeyDown, KeyEnter});
    EXPECT_EQ(MenuSelect(s), 7);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(speed, 240000);
    EXPECT_EQ(hex, 0xaf);
    EXPECT_STREQ(name, "ATZ&Q");
    EXPECT_EQ(letter, 'T');
    EXPECT_EQ(on, 1);
    EXPECT_EQ(yes, 0);
}

TEST_F(MenusTest, OutOfRangeNumbersAreClampedToTheirField)
{
    int16_t number = 0;
    std::vector<MenuItem> items = {Item(" Number", 'd', 0, &number, 14, 8, 8), End()};
    MenuLayout s = Layout(items);
    // 999999 does not fit in int16_t and is held at 32767.
    Keys({KeyEnter, '9', '9', '9', '9', '9', '9', KeyEnter, KeyEscape});
    MenuSelect(s);
    EXPECT_EQ(number, 32767);
}

TEST_F(MenusTest, CallbackItems)
{
    std::vector<MenuItem> items = {Item(" Stay", 'f', 2, Tag(7)), Item(" Go", 'g', 2, Tag(8)),
                                   Item(" Caption", 'n'), End()};
    MenuLayout s = Layout(items);
    // Enter on Stay runs callback 7; on the caption nothing happens; back on Go, Enter runs
    // callback 8 and leaves.
    Keys({KeyEnter, KeyDown, KeyDown, KeyEnter, KeyUp, KeyEnter});
    EXPECT_EQ(MenuSelect(s), 2) << "'g' leaves with its index + 1";
    EXPECT_EQ(called, (std::vector<int>{7, 8})) << "the caption does nothing";
}

TEST_F(MenusTest, LeftAndRightLeaveWithoutBeingConsumed)
{
    std::vector<MenuItem> items = {Item(" One", 'r'), End()};
    MenuLayout s = Layout(items);
    s.leftRightLeave = true;
    Keys({KeyRight});
    // The key comes back as the result and also stays queued for the caller.
    EXPECT_EQ(MenuSelect(s), KeyRight);
    EXPECT_EQ(PeekKeyCode(), KeyRight) << "the key is left for the caller";
    EXPECT_EQ(WaitKeyCode(), KeyRight);

    s.leftRightLeave = false;
    Keys({KeyLeft, KeyEnter});
    EXPECT_EQ(MenuSelect(s), 0) << "without the flag Left is just a key";
}

TEST_F(MenusTest, NoTitleDrawsNoWindowAndRestoresTheCallersState)
{
    std::vector<MenuItem> items = {Item(" One", 'r'), End()};
    MenuLayout s = Layout(items);
    s.title = "";
    // The caller's window, attribute, cursor and ScrollOnWrite are set here so the checks below
    // can see that MenuSelect puts each of them back.
    SetTextWindow(2, 2, 70, 20);
    SetTextAttr(0x2A);
    GotoXY(3, 4);
    ScrollOnWrite = true;
    Keys({KeyEnter});
    EXPECT_EQ(MenuSelect(s), 0);
    EXPECT_EQ(Cols(3, 10, 12), "   ") << "no frame";
    EXPECT_EQ(Cols(4, 12, 15), " One");
    TextInfo info;
    GetTextInfo(info);
    EXPECT_EQ(info.winLeft, 2);
    EXPECT_EQ(info.winBottom, 20);
    EXPECT_EQ(info.attribute, 0x2A);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 4);
    EXPECT_TRUE(ScrollOnWrite);
    EXPECT_EQ(mem.CursorShape(), CURSOR_UNDERLINE);
}

TEST_F(MenusTest, HelpLineFillsTheRowWithAShadeAtTheEnd)
{
    const char *const texts[] = {"first", "a much longer help text that would run past the end of the row by quite a few cells"};
    // Help foreground 0 on background 3 gives attribute 0x30 across the whole row.
    ShowHelpLine(texts, 24, 0, 0, 3);
    EXPECT_EQ(Row(24), "first" + std::string(74, ' ') + "\xB1");
    EXPECT_EQ(Attr(1, 24), 0x30);
    EXPECT_EQ(Attr(80, 24), 0x30);
    ShowHelpLine(texts, 24, 1, 0, 3);
    // A long text is cut to 79 cells, so the shade character still ends the row.
    EXPECT_EQ(Row(24), std::string(texts[1]).substr(0, 79) + "\xB1");
}

TEST_F(MenusTest, MenuBarMovesAndReturnsTheKey)
{
    const char *const bar[] = {"File", "Edit", "View", "!END!"};
    const char *const help[] = {"file help", "edit help", "view help"};
    int current = 0;
    MenuBarLayout s;
    s.helpRow = &Config.StatusRow;
    s.barRow = 1;
    s.items = bar;
    s.helpTexts = help;
    s.current = &current;
    s.textFg = 7;
    s.textBg = 1;
    s.barFg = 0;
    s.barBg = 7;
    s.columnBefore = 2;
    Keys({KeyRight});
    EXPECT_EQ(MenuBar(s), KeyRight);
    EXPECT_EQ(current, 1);
    // Column 10 is the 'E' of Edit, now current and in bar colours; other cells use text 7 on 1,
    // i.e. 0x17.
    EXPECT_EQ(Cols(1, 1, 22), "  File   Edit   View  ");
    EXPECT_EQ(Attr(4, 1), 0x17);
    EXPECT_EQ(Attr(10, 1), 0x70) << "the current item in the bar colours";
    EXPECT_EQ(Cols(25, 1, 9), "edit help");

    struct Case { int key; int from, to; };
    // Left and Right wrap at the ends, while Enter and any other key come back without moving the
    // current item.
    const Case cases[] = {{KeyLeft, 0, 2}, {KeyRight, 2, 0}, {KeyHome, 2, 0}, {KeyEnd, 0, 2},
                          {KeyEnter, 1, 1}, {'x', 1, 1}};
    for (const Case &c : cases) {
        current = c.from;
        mem.PushKey(c.key);
        EXPECT_EQ(MenuBar(s), c.key);
        EXPECT_EQ(current, c.to) << std::hex << c.key;
    }

    const std::string before = Row(1) + Row(25);
    // With both restore flags set, the bar row and the help row return to their earlier contents.
    s.restoreBarRow = true;
    s.restoreHelpRow = true;
    Keys({KeyRight});
    MenuBar(s);
    SetTextWindow(1, 1, 80, 25);
    EXPECT_EQ(Row(1) + Row(25), before) << "rows put back as asked";
}

}  // namespace
