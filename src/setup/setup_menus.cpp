/*
 * Runs the setup's top bar. SetupMenu draws the bar rows, lets MenuBar move the highlight, and
 * opens the drop-down under the current entry through OpenDropDown, which hands each entry to its
 * own builder. A drop-down opened from the bar can be left with Left or Right; the loop then
 * returns to MenuBar with a flag set, so the bar reads that arrow, moves, and opens the
 * neighbouring entry without Enter. RunDropDown is the shared frame for the drop-downs: it saves
 * the screen, draws the border rows, runs the menu with number limits from ConfigNumberRange, and
 * restores the screen. Only a choice in the Exit drop-down ends the loop.
 */
#include "setup/setup_menus.h"

#include <string>

#include "config/config_file.h"
#include "config/config_ranges.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/key_editors.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/windows.h"
#include "setup/setup_frame.h"
#include "setup/setup_items.h"

namespace {

// Key codes as MenuBar and RunDropDown return them, compared whole.
enum : int { KeyEsc = 0x011B, KeyEnter = 0x1C0D, KeyDown = 0x5000, KeyLeft = 0x4B00,
             KeyRight = 0x4D00 };
// The order must match BarItems and BarHelp, since current indexes both and OpenDropDown switches
// on it; BAR_COUNT counts the bar entries without the MenuEndLabel terminator.
enum BarItem { BAR_MODEM, BAR_DEFAULTS, BAR_FILES, BAR_COLORS, BAR_KEYS, BAR_EMULATIONS, BAR_EXIT,
               BAR_COUNT };

const char *const BarItems[] = {"Modem", "Defaults", "Files", "Colors", "Keys", "Emulations", "EXIT",
                                MenuEndLabel};
// One status-row text per bar entry, in BarItem order, shown while that entry is highlighted.
const char *const BarHelp[] = {
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change modem and port configuration",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change default configuration",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change default file configuration",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change colors",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change keys (macros and translate tables)",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=change emulations",
    "\xB1 ESC=Exit \xB1 ARROWS=move \xB1 ENTER=save or discard the configuration and exit",
};

// A failed save keeps the old file (the new one is renamed over it only when complete); the
// user is told and the changes stay in memory.
void SaveOrSay()
{
    if (SaveConfig() == 0)
        return;
    // Status text and wait follow only a nonzero result from SaveConfig; the wait is bounded at
    // 3000 so the message cannot hold the menu indefinitely.
    ShowStatusText(("\xB1 Could not save VR.CFG: " + ConfigError()).c_str(), Config.StatusRow);
    WaitKeyCodeFor(3000);
}

void Save(void *)
{
    // The line covers the whole status row so no longer message shows through: the first 11 cells
    // hold the marker, a space and "Saving...", 79 - 11 = 68 spaces follow, and the closing marker
    // lands in column 80.
    const std::string saving = "\xB1 Saving..." + std::string(79 - 11, ' ') + "\xB1";
    ShowStatusText(saving.c_str(), Config.StatusRow);
    SaveOrSay();
}

void Restore(void *)
{
    // Reads the file back into Config; on failure ConfigError's text stays on the status row.
    if (LoadConfig() != 0)
        ShowStatusText(("\xB1 " + ConfigError()).c_str(), Config.StatusRow);
}

// 1 or 2 when the user chose, -1 for ESC, or the arrow key that left it.
int ExitDropDown(bool leftRightLeave)
{
    // The same texts serve as help and edit help, since neither item edits a value.
    static const char *const help[] = {
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Save configuration and exit",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Leave configuration unchanged and exit",
    };
    MenuItem items[] = {
        SetupItem(" Save configuration ", 21, 0, 0, 'g', Save, nullptr),
        SetupItem(" Exit without saving", 21, 0, 0, 'g', Restore, nullptr),
        SetupEnd(),
    };
    // MenuSelect's result passes straight to SetupMenu, which stops only on 1 or 2.
    return RunDropDown({55, 2, 79, 5, 57, 77, items, help, help, leftRightLeave});
}

int OpenDropDown(int which, bool leftRightLeave)
{
    switch (which) {
    case BAR_MODEM:
        return ModemDropDown(leftRightLeave);
    case BAR_DEFAULTS:
        return DefaultsDropDown(leftRightLeave);
    case BAR_FILES:
        return FilesDropDown(leftRightLeave);
    case BAR_COLORS:
        return ColorsDropDown(leftRightLeave);
    case BAR_KEYS:
        // The keys editor runs on its own screen and -1 is returned, so the loop goes back to the
        // bar as after an Esc.
        KeyboardMenu();
        return -1;
    case BAR_EMULATIONS:
        SelectEmulation(0);
        return EmulationsDropDown(leftRightLeave);
    // Reached for BAR_EXIT and for any index outside the enum.
    default:
        return ExitDropDown(leftRightLeave);
    }
}

void DrawBarRows()
{
    // Row 1 is blanked in menu colours; row 2 gets the upper-half glyph in the border colour over
    // the terminal background, an edge under the bar.
    FillCells(1, 1, ScreenColumns, ' ', ColorAttr(Config.MenuTextFg, Config.MenuBg));
    FillCells(1, 2, ScreenColumns, GlyphUpperHalf, ColorAttr(Config.MenuBorderFg, Config.TerminalBg));
}

// The bar as MenuBar draws it, with `current` highlighted, while its drop-down is open.
void DrawBar(int current)
{
    // Each label starts 3 columns after the previous one ends: "Modem" at 1, "Defaults" at 1 + 5 +
    // 3 = 9, "Files" at 9 + 8 + 3 = 20.
    int x = 1;
    for (int i = 0; i < BAR_COUNT; i++) {
        const uint8_t attr = i == current ? ColorAttr(Config.MenuHighlightFg, Config.MenuHighlightBg)
                                          : ColorAttr(Config.MenuTextFg, Config.MenuBg);
        PutText(x, 1, BarItems[i], attr);
        x += static_cast<int>(std::string(BarItems[i]).size()) + 3;
    }
}

}  // namespace

// Matches by address: each FieldRange holds a member pointer into Config, and an entry without one
// stands for Config.Speed. An address not in the table returns false and leaves low and high as
// they were.
bool ConfigNumberRange(const void *data, long &low, long &high)
{
    for (const FieldRange &r : ConfigRanges()) {
        const void *field = r.word ? static_cast<const void *>(&(Config.*r.word))
                                   : static_cast<const void *>(&Config.Speed);
        if (field == data) {
            low = r.low;
            high = r.high;
            return true;
        }
    }
    return false;
}

int RunDropDown(const DropDown &drop)
{
    SavedScreen saved;
    // Saved before the borders are drawn and restored after MenuSelect, so closing a drop-down
    // leaves the screen as it found it.
    SaveScreen(saved);
    const uint8_t border = ColorAttr(Config.MenuBorderFg, Config.MenuBorderBg);
    const int width = drop.borderRight - drop.borderLeft + 1;
    FillCells(drop.borderLeft, drop.top, width, GlyphUpperHalf, border);
    FillCells(drop.borderLeft, drop.bottom, width, GlyphLowerHalf, border);
    MenuLayout menu = ConfiguredMenu(drop.left, drop.top, drop.right, drop.bottom, width, drop.items,
                                     drop.helpTexts, drop.editHelpTexts, "", drop.startItem);
    // The menu's own frame is replaced by the border rows drawn above; firstColumn and the flags
    // are set after ConfiguredMenu so they override its values.
    menu.firstColumn = drop.borderLeft - drop.left - 1;
    menu.leftRightLeave = drop.leftRightLeave;
    menu.rangeOf = ConfigNumberRange;
    const int result = MenuSelect(menu);
    RestoreScreen(saved);
    return result;
}

int SetupMenu()
{
    // Reset before the session so LineModeChanged at the end reflects only toggles made here; the
    // configuration is also written once on entry, before any edit.
    ResetLineMode();
    SaveOrSay();
    SavedScreen saved;
    SaveScreen(saved);

    // MenuBar writes the new position through bar.current, so the value survives each pass and the
    // bar reopens where the user left it.
    int current = BAR_MODEM;
    bool done = false;
    bool arrowLeft = false;   // a drop-down left with an arrow the bar has yet to read
    while (!done) {
        DrawBarRows();
        MenuBarLayout bar;
        bar.helpRow = &Config.StatusRow;
        bar.barRow = 1;
        bar.items = BarItems;
        bar.helpTexts = BarHelp;
        bar.current = &current;
        bar.helpFg = Config.StatusFg;
        bar.helpBg = Config.StatusBg;
        bar.textFg = Config.MenuTextFg;
        bar.textBg = Config.MenuBg;
        bar.barFg = Config.MenuHighlightFg;
        bar.barBg = Config.MenuHighlightBg;
        // The bar reads the arrow that closed a drop-down, moves, and opens the next one.
        const int key = MenuBar(bar);
        // Esc on the bar jumps to EXIT and opens its drop-down. Other keys besides Enter and Down
        // just run the bar again, unless arrowLeft is set, when whatever MenuBar returns opens the
        // entry it moved to.
        if (key == KeyEsc)
            current = BAR_EXIT;
        else if (!arrowLeft && key != KeyEnter && key != KeyDown)
            continue;
        arrowLeft = false;
        DrawBar(current);
        const int result = OpenDropDown(current, true);
        // The drop-down was closed with an arrow; the next MenuBar call will move and reopen.
        if (result == KeyLeft || result == KeyRight) {
            arrowLeft = true;
            continue;
        }
        // Esc in the Exit drop-down (-1) returns to the bar; only its two choices finish setup.
        if (current == BAR_EXIT && (result == 1 || result == 2))
            done = true;
    }
    RestoreScreen(saved);
    // 1 tells the caller to switch the line mode.
    return LineModeChanged() ? 1 : 0;
}
