// The VT-100 setup menu and its tab editor.
#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "emulation/vt100.h"
#include "screen/console.h"
#include "screen/menus.h"
#include "screen/message_box.h"
#include "screen/windows.h"
#include "scrollback/line_recorder.h"
#include "screen/term_screen.h"

namespace {

// Every help line starts with the same exit and move hints and ends with the item's own text.
#define VT100_HELP(text) "\xB1" "ESC=Exit \xB1" " ARROWS=Move \xB1" " " text
// One line per menu item, in the same order as Items; the blank separator rows get only the common
// part.
const char *const Help[] = {
    VT100_HELP("ENTER=Toggle Backspace=DEL (overrides Defaults)"),
    VT100_HELP("ENTER=Toggle whether backspace overwrites characters"),
    VT100_HELP("ENTER=Toggle whether or not to transmit keypad codes"),
    VT100_HELP("ENTER=Toggle cursor keys normal / VT100 application"),
    VT100_HELP("ENTER=Toggle PFkey emulation"),
    VT100_HELP(""),
    VT100_HELP("ENTER=Toggle whether or not to scroll at end of line"),
    VT100_HELP("ENTER=Change the pacing between characters in VT100"),
    VT100_HELP("ENTER=Tabs setup menu"),
    VT100_HELP(""),
    VT100_HELP("ENTER=Modify the answerback message"),
    VT100_HELP("ENTER=Toggle whether we answer inquiries"),
};
// The same lines, except for the pacing and answerback entries, which have their own text while
// being edited.
const char *const EditHelp[] = {
    Help[0], Help[1], Help[2], Help[3], Help[4], Help[5], Help[6],
    VT100_HELP("Edit the pacing, in miliseconds, between characters"),
    Help[8], Help[9],
    VT100_HELP("Edit the answerback message"),
    Help[11],
};
#undef VT100_HELP

const char *const KeypadNames[] = {"Numeric", "Application"};
const char *const CursorKeyNames[] = {"Normal", "Application"};
const char *const PfKeyNames[PF_ROWS] = {"Off", "FKey", "Shift-FKey", "Ctrl-FKey", "Alt-FKey"};

// Text the 'f' items show. ShowChoices fills it from the settings, so each toggle calls it after
// changing its field.
char KeypadText[16], CursorKeysText[16], PfKeysText[16];

void ShowChoices()
{
    const Vt100SettingsRecord &s = Vt100Settings;
    std::snprintf(KeypadText, sizeof KeypadText, "%s", KeypadNames[s.KeypadApplication != 0]);
    std::snprintf(CursorKeysText, sizeof CursorKeysText, "%s",
                  CursorKeyNames[s.CursorKeysApplication != 0]);
    // A value outside the name table shows as "Off" instead of indexing past the table.
    int pf = s.PfKeys >= 0 && s.PfKeys < PF_ROWS ? s.PfKeys : 0;
    std::snprintf(PfKeysText, sizeof PfKeysText, "%s", PfKeyNames[pf]);
}

void ToggleKeypad(void *)
{
    Vt100Settings.KeypadApplication = !Vt100Settings.KeypadApplication;
    ShowChoices();
}

void ToggleCursorKeys(void *)
{
    Vt100Settings.CursorKeysApplication = !Vt100Settings.CursorKeysApplication;
    ShowChoices();
}

void StepPfKeys(void *)
{
    // Cycles Off, FKey, Shift-FKey, Ctrl-FKey, Alt-FKey and back to Off. A negative stored value
    // gives a negative remainder, which is set back to 0.
    Vt100Settings.PfKeys = int16_t((Vt100Settings.PfKeys + 1) % PF_ROWS);
    if (Vt100Settings.PfKeys < 0) Vt100Settings.PfKeys = 0;
    ShowChoices();
}

void EditTabs(void *) { Vt100TabEditor(Vt100Settings.TabStopFlags); }

enum : int { LABEL_CELLS = 21, VALUE_CELLS = 34 };

// Each row lines up by index with its Help and EditHelp line; the "!END!" row closes the list and
// makes Items one longer.
MenuItem Items[] = {
    {" Backspace=DEL", LABEL_CELLS, VALUE_CELLS, 0, 0, 'y', nullptr, &Vt100Settings.BackspaceDel},
    {" Destructive BS", LABEL_CELLS, VALUE_CELLS, 0, 0, 'y', nullptr,
     &Vt100Settings.DestructiveBs},
    {" Keypad", LABEL_CELLS, VALUE_CELLS, 0, 0, 'f', ToggleKeypad, KeypadText},
    {" Cursor keys", LABEL_CELLS, VALUE_CELLS, 0, 0, 'f', ToggleCursorKeys, CursorKeysText},
    {" PFkeys", LABEL_CELLS, VALUE_CELLS, 0, 0, 'f', StepPfKeys, PfKeysText},
    {"", LABEL_CELLS, 0, 0, 0, 'n', nullptr, nullptr},
    {" Scroll end of line", LABEL_CELLS, VALUE_CELLS, 0, 0, 'y', nullptr,
     &Vt100Settings.ScrollEndOfLine},
    {" Command Pacing", LABEL_CELLS, 6, 5, 0, 'd', nullptr, &Vt100Settings.CommandPacing},
    {" Tab setup...", LABEL_CELLS, VALUE_CELLS, 0, 0, 'f', EditTabs, nullptr},
    {"", LABEL_CELLS, 0, 0, 0, 'n', nullptr, nullptr},
    {" Answerback Message", LABEL_CELLS, VALUE_CELLS, VT100_ANSWERBACK_CHARS, 0, 's', nullptr,
     Vt100Settings.AnswerbackMessage},
    {" Answerback", LABEL_CELLS, VALUE_CELLS, 0, 0, 'y', nullptr, &Vt100Settings.Answerback},
    {"!END!", 0, 0, 0, 0, 'n', nullptr, nullptr},
};
// Keeps the three tables the same length when an item is added or removed.
static_assert(std::size(Items) == std::size(Help) + 1 && std::size(Help) == std::size(EditHelp));

// ---- Tab editor

enum : int { RULE_TOP = 17, RULER_LINE = 18, STOPS_LINE = 19, KEYS_LINE = 21, RULE_BOTTOM = 22 };
enum : int { KEY_ESC = 0x011B, KEY_ENTER = 0x1C0D, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
             KEY_ALT_S = 0x1F00, KEY_ALT_C = 0x2E00 };

void DrawStops(const int16_t *flags, uint8_t attr)
{
    char line[VT100_COLUMNS + 1];
    for (int i = 0; i < VT100_COLUMNS; ++i) line[i] = flags[i] ? 'T' : ' ';
    line[VT100_COLUMNS] = 0;
    PutText(1, STOPS_LINE, line, attr);
}

}  // namespace

// Edits the 80 flags in place, so there is no cancel: ESC only leaves, and every change stays. The
// screen beneath is saved first and put back on exit.
void Vt100TabEditor(int16_t *flags)
{
    SavedScreen saved;
    SaveScreen(saved);
    uint8_t text = ColorAttr(Config.MenuTextFg, Config.MenuBg);
    uint8_t frame = ColorAttr(Config.MenuBorderFg, Config.MenuBorderBg);
    FillCells(1, RULE_TOP, VT100_COLUMNS, 196, frame);
    FillCells(1, RULE_BOTTOM, VT100_COLUMNS, 196, frame);
    for (int line = RULER_LINE; line < RULE_BOTTOM; ++line)
        FillCells(1, line, VT100_COLUMNS, ' ', text);
    char ruler[VT100_COLUMNS + 1];
    // Each ruler digit is the column number mod 10, so column 10 reads '0' and column 11 reads
    // '1'.
    for (int i = 0; i < VT100_COLUMNS; ++i) ruler[i] = char('0' + (i + 1) % 10);
    ruler[VT100_COLUMNS] = 0;
    PutText(1, RULER_LINE, ruler, text);
    PutText(1, KEYS_LINE,
            "          ALT-S   Standard tabs                    ALT-C   Clear tabs", text);
    ShowStatusText("ESC=Save \xB1 Left-Arrow \xB1 Right-Arrow \xB1 ENTER=Toggle tab position",
                   Config.StatusRow);
    SetTextWindow(1, 1, 80, ConsoleRows());
    SetCursorShape(CURSOR_UNDERLINE);
    int column = 1;
    for (;;) {
        // The stops are redrawn on every pass, and the cursor goes under the current column.
        DrawStops(flags, text);
        GotoXY(column, STOPS_LINE);
        int key = WaitKeyCode();
        // A negative key code ends the editor just as ESC does.
        if (key == KEY_ESC || key < 0) break;
        // Left from column 1 wraps to 80, and right from 80 wraps to 1.
        if (key == KEY_LEFT) column = column == 1 ? VT100_COLUMNS : column - 1;
        else if (key == KEY_RIGHT) column = column == VT100_COLUMNS ? 1 : column + 1;
        else if (key == KEY_ENTER) flags[column - 1] = !flags[column - 1];
        else if (key == KEY_ALT_C)
            for (int i = 0; i < VT100_COLUMNS; ++i) flags[i] = 0;
        else if (key == KEY_ALT_S) {
            // A fresh record supplies the standard stops, including column 80, which are copied
            // over all 80 flags.
            Vt100SettingsRecord standard;
            Vt100StandardTabs(standard, true);
            std::memcpy(flags, standard.TabStopFlags, sizeof standard.TabStopFlags);
        }
    }
    RestoreScreen(saved);
}

void Vt100Setup()
{
    // Fills the value texts before the menu first draws them.
    ShowChoices();
    MenuSelect(ConfiguredMenu(12, 5, 12 + LABEL_CELLS + VALUE_CELLS + 3, 5 + int(std::size(Help)) + 1,
                              LABEL_CELLS + VALUE_CELLS, Items, Help, EditHelp, "VT100 Setup", 1));
    // Taken into use at once; saved now too, since a switch back to VT-100 reads the file.
    TermSetWrap(Vt100Settings.ScrollEndOfLine);
    LineSetWrap(Vt100Settings.ScrollEndOfLine);
    Vt100WriteSettings(Vt100SettingsFile, Vt100Settings);
}
