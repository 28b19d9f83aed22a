// The Defaults, Files, Colors and Emulations drop-downs.
#include <cstdint>
#include <cstdio>
#include <string>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "scrollback/scroll_back.h"
#include "setup/setup_frame.h"
#include "setup/setup_items.h"
#include "setup/setup_menus.h"

namespace {

// The " VGA 50 line mode" item edits this copy; ExtendedRows changes only by the mode switch.
int16_t LineModeToggle = 0;

// Help-line prefixes joined to literals at compile time: MOVE is shown while moving through items,
// EDIT while a value is being edited.
#define MOVE "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 "
#define EDIT "ARROWS=move \xB1 INS \xB1 DEL \xB1 "

// Pointers to members naming one foreground and one background field of ConfigRecord, so that a
// single callback can serve every colour item.
struct ColorItem {
    int16_t ConfigRecord::*fg;
    int16_t ConfigRecord::*bg;
};

// Indexed by the Colors item number minus 1, separators included, which is why entries 3 and 8 are
// null. Terminal and Terminal Message share TerminalBg. Reordering the drop-down requires
// reordering this table as well.
const ColorItem ColorItems[] = {
    {&ConfigRecord::TerminalFg, &ConfigRecord::TerminalBg},
    {&ConfigRecord::MessageFg, &ConfigRecord::TerminalBg},
    {nullptr, nullptr},
    {&ConfigRecord::MenuTextFg, &ConfigRecord::MenuBg},
    {&ConfigRecord::MenuSecondaryFg, &ConfigRecord::MenuBg},
    {&ConfigRecord::MenuBorderFg, &ConfigRecord::MenuBorderBg},
    {&ConfigRecord::MenuHighlightFg, &ConfigRecord::MenuHighlightBg},
    {nullptr, nullptr},
    {&ConfigRecord::StatusFg, &ConfigRecord::StatusBg},
};

// `data` carries the 1-based item number, so the menu shows no text for it.
void PickPair(void *data)
{
    const int number = static_cast<int>(reinterpret_cast<intptr_t>(data));
    // Only items carrying Number(n) call this function, and the separators never do, so the null
    // rows are never read.
    const ColorItem &c = ColorItems[number - 1];
    // The picker opens at column 34, and its row follows the item: item 1 opens on row 6, item 9
    // on row 14.
    PickColor(&(Config.*c.fg), &(Config.*c.bg), 34, number + 5, Config.MenuTextFg, Config.MenuBg,
              Config.MenuBorderFg, Config.MenuBorderBg, "Set Color");
}

// Packs the number into the pointer through intptr_t, so PickPair gets it back exactly.
void *Number(int n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Gives ProtocolMenu the void(void*) form that item callbacks need.
void OpenProtocols(void *)
{
    ProtocolMenu();
}

// The value text of the "Terminal emulation" item. It lives at namespace scope, so the item's
// pointer stays valid for as long as the menu runs.
char EmulationText[EMULATION_NAME_BYTES + 1];

void ShowEmulationName()
{
    // An out-of-range Emulation shows the name at index 0 but leaves Config.Emulation unchanged;
    // the copy is capped at EMULATION_NAME_BYTES, which the buffer holds with its terminator.
    const int n = Config.Emulation >= 0 && Config.Emulation < EmulationCount ? Config.Emulation : 0;
    std::snprintf(EmulationText, sizeof EmulationText, "%.*s", EMULATION_NAME_BYTES, EmulationNames[n]);
}

void StepEmulation(void *)
{
    // Steps to the next emulation and wraps around: with EmulationCount 3, 2 becomes 0.
    Config.Emulation = static_cast<int16_t>((Config.Emulation + 1) % EmulationCount);
    // A negative value leaves a negative remainder (-5 gives -4 % 3 = -1), which is reset to 0.
    if (Config.Emulation < 0)
        Config.Emulation = 0;
    ShowEmulationName();
    // The new emulation is selected at once, so "Setup emulation..." acts on it.
    SelectEmulation(Config.Emulation);
}

void SetupEmulation(void *)
{
    // An emulation may have no Setup, and then the item does nothing.
    if (ActiveEmulation().Setup)
        ActiveEmulation().Setup();
}

int EmulationDropDownRun(bool leftRightLeave)
{
    static const char *const help[] = {
        MOVE "ENTER=Select emulation",
        "ARROWS=move \xB1 ENTER=Setup selected emulation",
    };
    // Selected and named before the items are built, so the label shows the current value even if
    // Config changed since the last run.
    SelectEmulation(Config.Emulation);
    ShowEmulationName();
    MenuItem items[] = {
        SetupItem(" Terminal emulation", 20, 10, 10, 'f', StepEmulation, EmulationText),
        SetupItem(" Setup emulation...", 20, 0, 0, 'f', SetupEmulation, nullptr),
        SetupEnd(),
    };
    // No item here edits text, so the help array is passed as the edit texts too.
    return RunDropDown({45, 2, 76, 5, 46, 75, items, help, help, leftRightLeave});
}

}  // namespace

bool LineModeChanged()
{
    // The caller decides whether the mode is actually switched; this only compares the edited copy
    // with the live value.
    return LineModeToggle != Config.ExtendedRows;
}

void ResetLineMode()
{
    // Copies the live value back, so LineModeChanged reports false until the toggle is edited
    // again.
    LineModeToggle = Config.ExtendedRows;
}

int DefaultsDropDown(bool leftRightLeave)
{
    // One entry per item, in item order; separators get "".
    static const char *const help[] = {
        MOVE "ENTER=Toggle keystroke echo on/off",
        MOVE "ENTER=Toggle add linefeeds on/off",
        MOVE "ENTER=Toggle backspace is DEL on/off",
        MOVE "ENTER=Toggle XON/XOFF flow control on/off",
        MOVE "ENTER=Toggle RTS/CTS hardware flow control",
        MOVE "ENTER=Toggle carrier ignore on/off",
        MOVE "ENTER=Toggle VIO popup when dialer connects",
        "",
        MOVE "ENTER=Toggle EGA/VGA 43 line mode on/off",
        "",
        MOVE "ENTER=Toggle music / sounds",
        MOVE "ENTER=Toggle open dialer on Vantorel startup",
        MOVE "ENTER=Toggle terminal status line on/off",
        MOVE "ENTER=Toggle Scroll-back on/off",
        MOVE "ENTER=Change string placed before quoted lines",
        "",
        MOVE "ENTER=Change time to wait (seconds) for connect",
        MOVE "ENTER=Change time to wait for redial attempts",
        MOVE "ENTER=Change inter-character pacing",
    };
    // The toggle items reuse their help text; only the string and number items get an EDIT text.
    static const char *const edit[] = {
        help[0], help[1], help[2], help[3], help[4], help[5], help[6], "", help[8], "",
        help[10], help[11], help[12], help[13],
        EDIT "Edit string placed before quoted scrollback lines",
        "",
        EDIT "Edit time to wait (in seconds) for connect",
        EDIT "Edit time to wait between redial attempts",
        EDIT "Edit inter-character pacing for init string & dialer",
    };
    const int w = 25;
    // Captured before the menu runs, so that a change of the toggle can be spotted afterwards.
    const int16_t scrollBack = Config.ScrollBack;
    // Type 'o' items toggle the field they point at, 's' items edit a string and 'd' items edit a
    // number; the line-mode item edits LineModeToggle, not Config.
    MenuItem items[] = {
        SetupItem(" Echo Keystrokes", w, 3, 3, 'o', nullptr, &Config.Echo),
        SetupItem(" Add linefeeds", w, 3, 3, 'o', nullptr, &Config.LineFeeds),
        SetupItem(" Backspace is DEL", w, 3, 3, 'o', nullptr, &Config.BackspaceIsDel),
        SetupItem(" XON/XOFF flow control", w, 3, 3, 'o', nullptr, &Config.XonXoff),
        SetupItem(" RTS/CTS flow control", w, 3, 3, 'o', nullptr, &Config.RtsCts),
        SetupItem(" Ignore carrier signal", w, 3, 3, 'o', nullptr, &Config.IgnoreCarrier),
        SetupItem(" Popup on connect", w, 3, 3, 'o', nullptr, &Config.ConnectPopup),
        SetupSeparator(w),
        SetupItem(" VGA 50 line mode", w, 3, 3, 'o', nullptr, &LineModeToggle),
        SetupSeparator(w),
        SetupItem(" Music", w, 3, 3, 'o', nullptr, &Config.Music),
        SetupItem(" Dialer on startup", w, 3, 3, 'o', nullptr, &Config.DialerOnStartup),
        SetupItem(" status Line", w, 3, 3, 'o', nullptr, &Config.StatusLine, 'L'),
        SetupItem(" Scroll-back", w, 3, 3, 'o', nullptr, &Config.ScrollBack),
        SetupItem(" scroll-back Quote", w, 3, 10, 's', nullptr, Config.QuotePrefix, 'Q'),
        SetupSeparator(w),
        SetupItem(" Connect timeout", w, 3, 3, 'd', nullptr, &Config.ConnectTimeout),
        SetupItem(" Redial wait", w, 3, 3, 'd', nullptr, &Config.RedialDelay),
        SetupItem(" inter-character Pacing", w, 3, 3, 'd', nullptr, &Config.Pacing, 'P'),
        SetupEnd(),
    };
    // The fields are, in order: left, top, right, bottom, border left, border right, items, help,
    // edit texts, and leftRightLeave.
    const int result = RunDropDown({10, 2, 41, 22, 11, 39, items, help, edit, leftRightLeave});
    // Entry 8 of the output table, the backspace code, gets 127 when "Backspace is DEL" is on and
    // 8 when it is off; the file is written only when the entry changes.
    const uint16_t backspace = Config.BackspaceIsDel ? 127 : 8;
    if (OutputTranslateTable[8] != backspace) {
        // The tables are read again later and decide the toggle then: keep the file in step.
        OutputTranslateTable[8] = backspace;
        if (SaveTranslateTable(TRANSLATE_OUTPUT) != 0) {
            // A failed save is shown on the status row, cut to 79 characters, until a key is
            // pressed; the new table entry stays in memory.
            ShowStatusText(("\xB1 " + TranslateProblem()).substr(0, 79).c_str(), Config.StatusRow);
            WaitKeyCode();
        }
    }
    // The buffer follows its toggle at once.
    if (scrollBack && !Config.ScrollBack)
        ScrollBackStop();
    if (!scrollBack && Config.ScrollBack)
        ScrollBackStart();
    return result;
}

int FilesDropDown(bool leftRightLeave)
{
    static const char *const help[] = {
        MOVE "ENTER=Change editor path and filename",
        "",
        MOVE "ENTER=Change file transfer protocols",
        MOVE "ENTER=Change default upload directory",
        MOVE "ENTER=Change default download directory",
        "",
        MOVE "ENTER=Change usage log path and filename",
        MOVE "ENTER=Change capture path and filename",
        MOVE "ENTER=Change scroll back save path and filename",
        MOVE "ENTER=Change screen dump path and filename",
    };
    static const char *const edit[] = {
        EDIT "Edit editor path and filename",
        "",
        help[2],
        EDIT "Edit default upload directory   \xB1 blank=current dir",
        EDIT "Edit default download directory \xB1 blank=current dir",
        "",
        EDIT "Edit usage log path and filename",
        EDIT "Edit capture path and filename",
        EDIT "Edit scroll back save path and filename",
        EDIT "Edit screen dump path and filename",
    };
    const int w = 22;
    // Every string field both shows and keeps up to 50 characters.
    MenuItem items[] = {
        SetupItem(" Editor", w, 50, 50, 's', nullptr, Config.EditorCommand),
        SetupSeparator(w),
        SetupItem(" Transfer Protocols...", w, 0, 0, 'f', OpenProtocols, nullptr),
        SetupItem(" Upload directory", w, 50, 50, 's', nullptr, Config.UploadDir),
        SetupItem(" Download directory", w, 50, 50, 's', nullptr, Config.DownloadDir),
        SetupSeparator(w),
        SetupItem(" Usage Log", w, 50, 50, 's', nullptr, Config.LogFile, 'L'),
        SetupItem(" Capture file", w, 50, 50, 's', nullptr, Config.CaptureFile),
        SetupItem(" Scroll back save", w, 50, 50, 's', nullptr, Config.ScrollSaveFile),
        SetupItem(" screen Dump", w, 50, 50, 's', nullptr, Config.DumpFile, 'D'),
        SetupEnd(),
    };
    return RunDropDown({2, 2, 77, 13, 3, 75, items, help, edit, leftRightLeave});
}

int ColorsDropDown(bool leftRightLeave)
{
    static const char *const help[] = {
        MOVE "ENTER=Change terminal text color",
        MOVE "ENTER=Change terminal message color",
        "",
        MOVE "ENTER=Change menu text color",
        MOVE "ENTER=Change menu highlighted text color",
        MOVE "ENTER=Change menu window text color",
        MOVE "ENTER=Change menu scroll bar color",
        "",
        MOVE "ENTER=Change status line color",
    };
    // Shown while the colour picker runs, in the places where the other drop-downs show their edit
    // texts.
    static const char *const pick[] = {
        "ARROWS=color \xB1 Change terminal text color, press ENTER when done",
        "ARROWS=color \xB1 Change terminal message color, press ENTER when done",
        "",
        "ARROWS=color \xB1 Change menu text color, press ENTER when done",
        "ARROWS=color \xB1 Change menu highlighted text color, press ENTER when done",
        "ARROWS=color \xB1 Change menu window text color, press ENTER when done",
        "ARROWS=color \xB1 Change menu scroll bar color, press ENTER when done",
        "",
        "ARROWS=color \xB1 Change status line color, press ENTER when done",
    };
    const int w = 25;
    // Each Number(n) must equal the item's own position, separators included, because PickPair
    // uses it to index ColorItems.
    MenuItem items[] = {
        SetupItem(" Terminal", w, 0, 0, 'f', PickPair, Number(1)),
        SetupItem(" Terminal Message", w, 0, 0, 'f', PickPair, Number(2), 'M'),
        SetupSeparator(w),
        SetupItem(" Menu text", w, 0, 0, 'f', PickPair, Number(4), 't'),
        SetupItem(" Menu Secondary text", w, 0, 0, 'f', PickPair, Number(5), 'S'),
        SetupItem(" Menu window Border", w, 0, 0, 'f', PickPair, Number(6), 'B'),
        SetupItem(" Menu Highlights", w, 0, 0, 'f', PickPair, Number(7), 'H'),
        SetupSeparator(w),
        SetupItem(" Status liNe", w, 0, 0, 'f', PickPair, Number(9), 'N'),
        SetupEnd(),
    };
    return RunDropDown({29, 2, 57, 12, 30, 54, items, help, pick, leftRightLeave});
}

int EmulationsDropDown(bool leftRightLeave)
{
    return EmulationDropDownRun(leftRightLeave);
}

void EmulationMenu()
{
    // Runs the same drop-down outside the bar, with left and right arrows not leaving it; the
    // result is dropped.
    EmulationDropDownRun(false);
}
