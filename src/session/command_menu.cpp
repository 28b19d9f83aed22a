/*
 * Shows every CommandTable entry on one screen, and lets the user pick one, rebind one command's
 * key, or switch all macros to a built-in key set. CommandMenu saves the screen and loads the key
 * names from the help file into a MenuState. It then draws the frame and items and polls keys.
 * Arrows go through CommandMenuMove, Enter copies the chosen word out, and K and N change bindings
 * and save the macro table. Any other key ends the menu without being read, and on every way out
 * the saved screen and the normal cursor come back.
 */
#include "session/command_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "keys/help_file.h"
#include "keys/macro_file.h"
#include "keys/macro_table.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/windows.h"
#include "session/commands.h"
#include "session/keyboard_loop.h"

namespace {

// Items below FirstToggle (0-23) form the three-column grid; 24-28 and, from FirstRightToggle,
// 29-33 are the two toggle columns. KeyNameSize leaves room for 14 characters and the terminator.
enum : int { KeyNameSize = 15, FirstToggle = 24, FirstRightToggle = 29, LastItem = CommandMenuCount - 1 };

const char CommandsHelp[] =
    "\xB1 Commands \xB1 <N>ewkey \xB1 <K>eyset \xB1 <Arrows> move \xB1 <ENTER> select \xB1 <ESC> exit \xB1";
const char KeySetHelp[] =
    "\xB1 Select keyset : [V]antorel [P]rocomm [Q]modem [T]elix [B]oyan   \xB1 <ESC> exit \xB1";
const char NewKeyHelp[] =
    "\xB1 Press new key combination for this function                     \xB1 <ESC> exit \xB1";

// keyNames holds the key bound to each CommandTable entry, by index; helpRow is where the help
// text goes, one row below the text window.
struct MenuState {
    char keyNames[CommandMenuCount][KeyNameSize];
    int helpRow;
};

int Attr(int fg, int bg)
{
    // Only the low four bits of the foreground colour are passed on.
    return ColorAttr(fg & 0x0F, bg);
}

void PutString(int x, int y, const std::string &text, int attr)
{
    PutText(x, y, text.c_str(), static_cast<uint8_t>(attr));
}

void PutRule(int y, uint8_t c, int attr)
{
    FillCells(1, y, 80, c, static_cast<uint8_t>(attr));
}

std::string Format(const char *fmt, const char *value)
{
    // Output longer than 95 characters is cut off by snprintf.
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

std::string Upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void LoadKeyNames(MenuState &m)
{
    // Every entry starts as "Undefined", so a command the help file does not name still shows
    // something. Each help pair whose command, upper-cased, equals a table word then overwrites
    // that name, cut to 14 characters.
    for (auto &name : m.keyNames)
        std::snprintf(name, sizeof name, "%s", "Undefined");
    const int status = ForEachHelpPair([&](const std::string &command, const std::string &key) {
        const std::string word = Upper(command);
        for (int i = 0; i < CommandMenuCount; i++)
            if (word == CommandTable[i].word)
                std::snprintf(m.keyNames[i], sizeof m.keyNames[i], "%s", key.c_str());
    });
    // A negative status from reading the help file goes to FileErrorAbort with the name "help".
    if (status < 0)
        (void)FileErrorAbort(nullptr, "help");
}

void DrawItem(const MenuState &m, int i, bool current)
{
    const CommandMenuItem &item = CommandTable[i];
    const int nameAttr = current ? Attr(Config.MenuHighlightFg, Config.MenuHighlightBg)
                                 : Attr(Config.MenuSecondaryFg, Config.MenuBg);
    const int textAttr = current ? Attr(Config.MenuHighlightFg, Config.MenuHighlightBg)
                                 : Attr(Config.MenuTextFg, Config.MenuBg);
    // Grid items show one space and the key name padded or cut to 10 characters, then the label in
    // 14 columns and a space. Toggles show four spaces and an 11-column name, a 15-column label,
    // ON or OFF, and six spaces; an item with no shows function reads OFF.
    if (i < FirstToggle) {
        const std::string name = Format(" %-10.10s", m.keyNames[i]);
        PutString(item.column, item.row, name, nameAttr);
        PutString(item.column + static_cast<int>(name.size()), item.row, Format("%-14.14s ", item.label), textAttr);
    } else {
        const std::string name = Format("    %-11.11s", m.keyNames[i]);
        char text[64];
        std::snprintf(text, sizeof text, "%-15.15s%-3.3s      ", item.label,
                      item.shows != nullptr && item.shows() ? "ON" : "OFF");
        PutString(item.column, item.row, name, nameAttr);
        PutString(item.column + static_cast<int>(name.size()), item.row, text, textAttr);
    }
}

void DrawMenu(const MenuState &m)
{
    SetTextColor(Config.TerminalFg);
    SetTextBackground(Config.TerminalBg);
    ClearWindow();
    ShowStatusText(CommandsHelp, m.helpRow);

    const int border = Attr(Config.MenuBorderFg, Config.TerminalBg);
    const int separator = Attr(Config.MenuBorderFg, Config.MenuBg);
    PutRule(1, GlyphLowerHalf, border);
    std::string bar(80, ' ');
    const std::string title = "Command Menu";
    // The title is centred in the 80-column bar: 40 - 12/2 puts its 12 characters at indexes
    // 34-45.
    bar.replace(40 - title.size() / 2, title.size(), title);
    PutString(1, 2, bar, Attr(Config.MenuHighlightFg, Config.MenuHighlightBg));
    PutRule(3, GlyphUpperHalf, border);
    PutRule(4, GlyphUpperHalf, Attr(Config.MenuBorderFg, Config.MenuBorderBg));
    // The bars at columns 27 and 54 sit just before the second and third grid columns, which start
    // at 28 and 55; the double bar at 40-41 parts the toggle columns at 1 and 42.
    for (int y = 5; y <= 12; y++) {
        PutText(27, y, "\xDD", separator);
        PutText(54, y, "\xDD", separator);
    }
    PutRule(13, GlyphLowerHalf, border);
    PutRule(15, GlyphUpperHalf, border);
    for (int y = 16; y <= 20; y++)
        PutText(40, y, "\xDD\xDD", separator);
    PutRule(21, GlyphLowerHalf, border);
    for (int i = 0; i < CommandMenuCount; i++)
        DrawItem(m, i, false);
}

bool SaveMacroTable()
{
    return SaveMacros() == 0;
}

// Returns true when a key set was applied and the menu must be built again.
bool ChooseKeySet(const MenuState &m)
{
    ShowStatusText(KeySetHelp, m.helpRow);
    static const char Letters[] = "VPQTB";
    // Only the low byte is tested. c is checked against 0 because strchr would find the string's
    // terminator and give index 5.
    const int c = std::toupper(WaitKeyCode() & 0xFF);
    const char *hit = c != 0 ? std::strchr(Letters, c) : nullptr;
    if (hit == nullptr) {
        ShowStatusText(CommandsHelp, m.helpRow);
        return false;
    }
    // The letter's position is the key set: V is 0, B is 4. A true return makes CommandMenu reread
    // the key names and redraw everything.
    ApplyKeySet(static_cast<int>(hit - Letters));
    SaveMacroTable();
    return true;
}

void BindNewKey(MenuState &m, int current)
{
    ShowStatusText(NewKeyHelp, m.helpRow);
    const int key = WaitKeyCode();
    // ESC cancels. Otherwise the macro text moves from the record named by this command's current
    // key to the record of the pressed key, but only when both exist, differ and the target is
    // empty; the source is then emptied.
    if ((key & 0xFF) != 27) {
        MacroRecord *from = FindMacroByName(m.keyNames[current]);
        MacroRecord *to = FindMacroForKey(key);
        if (from != nullptr && to != nullptr && from != to && to->text[0] == 0) {
            std::memcpy(to->text, from->text, sizeof to->text);
            from->text[0] = 0;
            // The name field is read with strnlen, bounded by its size, so a name that fills the
            // field is still copied correctly.
            const std::string name(to->name, strnlen(to->name, sizeof to->name));
            std::snprintf(m.keyNames[current], sizeof m.keyNames[current], "%s", name.c_str());
            DrawItem(m, current, true);
            SaveMacroTable();
            // The help file names the keys of the commands; keep it in step with the table.
            (void)MakeHelpFile();
        }
    }
    ShowStatusText(CommandsHelp, m.helpRow);
}

bool IsArrow(int key, int scan)
{
    const int ch = key & 0xFF;
    return (ch == 0 || ch == 0xE0) && (key >> 8) == scan;
}

}  // namespace

int CommandMenuMove(int current, int key)
{
    // A key is an arrow only when its low byte is 0 or 0xE0; the scan code is in the high byte. Up
    // and down walk the index, and the bottoms of the first and third grid columns (7 and 23) link
    // to the tops of the toggle columns (24 and 29).
    const int scan = (key & 0xFF) == 0 || (key & 0xFF) == 0xE0 ? key >> 8 : 0;
    int next = current;
    const bool grid = current < FirstToggle;
    switch (scan) {
    case KEY_UP >> 8:
        next = current == FirstToggle ? 7 : current == FirstRightToggle ? 23 : current - 1;
        break;
    case KEY_DOWN >> 8:
        next = current == 7 ? FirstToggle : current == 23 ? FirstRightToggle : current + 1;
        break;
    case KEY_LEFT >> 8:
        if (grid ? current >= 8 : current >= FirstRightToggle)
            next = current - (grid ? 8 : 5);
        break;
    case KEY_RIGHT >> 8:
        if (grid ? current < 16 : current < FirstRightToggle)
            next = current + (grid ? 8 : 5);
        break;
    default:
        break;
    }
    // Worked moves: 10 left goes to 2, 3 left stays, 26 right goes to 31, 0 up gives -1 and is
    // clamped to 0, 33 down gives 34 and is clamped to LastItem.
    return next < 0 ? 0 : next > LastItem ? LastItem : next;
}

void CommandMenu(char *result)
{
    result[0] = 0;
    MenuState m{};
    // The help row is the configured status row, or the last screen row when that is 0; the text
    // window ends one row above it.
    m.helpRow = Config.StatusRow > 0 ? Config.StatusRow : Config.ScreenRows;

    SetCursorShape(CURSOR_HIDDEN);
    SavedScreen saved;
    SaveScreen(saved);
    SetTextWindow(1, 1, 80, m.helpRow - 1);

    int current = 0;
    bool rebuild = true;
    bool done = false;
    while (!done) {
        if (rebuild) {
            LoadKeyNames(m);
            DrawMenu(m);
            rebuild = false;
        }
        DrawItem(m, current, true);

        int key;
        // Keys are peeked, not read, every 15 ms, so a key the menu does not handle stays queued
        // for the keyboard loop, and the menu closes with result empty.
        while ((key = PeekKeyCode()) == 0)
            SleepMs(15);
        const int ch = key & 0xFF;
        const bool arrow = IsArrow(key, KEY_UP >> 8) || IsArrow(key, KEY_DOWN >> 8) ||
                           IsArrow(key, KEY_LEFT >> 8) || IsArrow(key, KEY_RIGHT >> 8);
        if (ch != 27 && ch != 13 && std::toupper(ch) != 'K' && std::toupper(ch) != 'N' && !arrow)
            break;  // not ours: leave it for the keyboard loop
        (void)WaitKeyCode();
        if (ch == 27) {
            done = true;
        } else if (ch == 13) {
            // The word is cut to CommandWordSize - 1 characters.
            std::snprintf(result, CommandWordSize, "%s", CommandTable[current].word);
            done = true;
        } else if (std::toupper(ch) == 'K') {
            rebuild = ChooseKeySet(m);
        } else if (std::toupper(ch) == 'N') {
            BindNewKey(m, current);
        } else {
            // The old item is drawn plain before the move; the top of the loop highlights the new
            // one.
            DrawItem(m, current, false);
            current = CommandMenuMove(current, key);
        }
    }

    RestoreScreen(saved);
    SetCursorShape(NormalCursorShape());
}
