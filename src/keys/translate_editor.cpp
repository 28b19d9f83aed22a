/*
 * Shows and edits one translate table in a window, and offers the keyboard menu that leads to it
 * and to the macro editor. The editor loads the chosen table from its file and draws one 128-entry
 * half as numbers or characters. It redraws after each S, V or C key and saves that table back on
 * Escape. A failed save is shown on the status line before the window closes, and leaving the
 * output editor brings the backspace setting in line with entry 8.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "keys/key_editors.h"
#include "keys/translate_tables.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/menus.h"
#include "screen/message_box.h"
#include "screen/windows.h"

namespace {

constexpr char Arrow = 26;
// Character 7 is written as the text BEL in character view instead of as itself.
constexpr char Bell = 7;

TranslateTable &TableOf(int which)
{
    return which == TRANSLATE_OUTPUT ? OutputTranslateTable : InputTranslateTable;
}

void Status(const char *text)
{
    ShowStatusText(text, Config.StatusRow);
}

// Up to three digits typed after `prompt` in a shade field; -1 on Escape or an empty field.
int AskNumber(const char *prompt, const char *status, int preset)
{
    ConsolePuts(prompt);
    const int x = WhereX();
    // Three shade cells mark the field, and the cursor returns to their start so that typing
    // covers them.
    ConsolePuts("\xB1\xB1\xB1");
    GotoXY(x, WhereY());
    Status(status);
    char text[12] = "";
    // A negative preset leaves the field empty; otherwise its digits are put in the field.
    if (preset >= 0)
        std::snprintf(text, sizeof text, "%d", preset);
    static const int refused[] = {KeyListEnd};
    static const int exitScans[] = {0x1C, 0x01, KeyListEnd};
    static const int exitChars[] = {13, 27, KeyListEnd};
    // Typing over the old value gives the number typed, not the old digits followed by it.
    if (EditPresetLine(text, 3, 3, refused, exitScans, exitChars, static_cast<int>(std::strlen(text))) != 13028 ||
        text[0] == 0)
        return -1;
    // Any non-digit refuses the whole number instead of letting atoi take just the leading digits.
    for (const char *p = text; *p; p++)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return -1;
    return std::atoi(text);
}

void ShowTable(int which, bool high, bool characters)
{
    ClearWindow();
    DrawTranslateHalf(which, high, characters);
    GotoXY(1, 18);
    ConsolePuts("\n\r\n\r                   (S)wap  (C)hange  (V)iew    ESC to exit ");
}

} // namespace

void DrawTranslateHalf(int which, bool high, bool characters)
{
    const TranslateTable &table = TableOf(which);
    for (int k = 0; k < 128; k++) {
        const int c = high ? k + 128 : k;
        const int to = table[c];
        // Eight columns of 16 entries, 9 cells apart from column 5: entry k = 37 goes to column
        // (37 / 16) * 9 + 5 = 23 and row 37 % 16 + 2 = 7.
        GotoXY((k / 16) * 9 + 5, (k % 16) + 2);
        char cell[16];
        if (!characters) {
            // The value is cast to short, so an entry above 32767 prints as a negative number.
            std::snprintf(cell, sizeof cell, "%3d%c%3hd", c, Arrow, static_cast<short>(to));
        } else if (c == Bell) {
            // Character view shows only the low byte of the value.
            std::snprintf(cell, sizeof cell, (to & 0xFF) == Bell ? "BEL%cBEL" : "BEL%c%-3c", Arrow, to & 0xFF);
        } else if ((to & 0xFF) == Bell) {
            std::snprintf(cell, sizeof cell, "%3c%cBEL", c, Arrow);
        } else {
            std::snprintf(cell, sizeof cell, "%3c%c%-3c", c, Arrow, to & 0xFF);
        }
        // A NUL entry still takes its three cells.
        for (int i = 0; i < 7; i++)
            if (cell[i] == 0)
                cell[i] = ' ';
        // Cut to seven cells so that a wide number cannot run into the next column, which starts
        // two cells further on.
        cell[7] = 0;
        ConsolePuts(cell);
    }
}

void TranslateEditor(int which)
{
    // Loading first means edits start from the file, or from the identity table when the file
    // cannot be used.
    LoadTranslateTable(which);
    TranslateTable &table = TableOf(which);
    const std::string title = std::string(which == TRANSLATE_OUTPUT ? "Output" : "Input") + " Translate Table";
    OpenWindow(1, 3, 80, 24, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, title.c_str(), 0);
    bool high = false, characters = false;
    ShowTable(which, high, characters);
    for (;;) {
        Status(characters ? "\xB1 ESC=last menu \xB1 [S]wap high/low table \xB1 [C]hange a value \xB1 [V]iew numbers    "
                          : "\xB1 ESC=last menu \xB1 [S]wap high/low table \xB1 [C]hange a value \xB1 [V]iew characters ");
        // Only the character byte of the key is looked at, so a key with no character falls to the
        // default branch.
        const int key = WaitKeyCode() & 0xFF;
        if (key == 27)
            break;
        switch (std::toupper(key)) {
        case 'S': high = !high; break;
        case 'V': characters = !characters; break;
        case 'C': {
            const int n = AskNumber(" Enter number to change : ", "\xB1 ESC \xB1 Enter number to change", -1);
            // A cancelled prompt or an entry number outside 0..255 leaves the table alone and
            // shows no message.
            if (n < 0 || n >= TranslateTableSize)
                break;
            char old[48];
            std::snprintf(old, sizeof old, "   Old value : %3d   New Value : ", table[n]);
            const int v = AskNumber(old, "\xB1 ESC \xB1 Enter new numeric value", table[n]);
            // Only 0..255 is stored, so an edited entry always holds a byte value even though
            // entries are 16 bits wide.
            if (v >= 0 && v <= 255)
                table[n] = static_cast<uint16_t>(v);
            break;
        }
        // Unknown keys skip the redraw; only the status line is written again.
        default: continue;
        }
        ShowTable(which, high, characters);
    }
    // The table is saved on every exit, changed or not. On failure the reason is cut to 79
    // characters and the editor waits for a key so that it can be read.
    if (SaveTranslateTable(which) != 0) {
        Status(("\xB1 " + TranslateProblem()).substr(0, 79).c_str());
        WaitKeyCode();
    }
    if (which == TRANSLATE_OUTPUT)
        Config.BackspaceIsDel = table[8] == 127 ? 1 : 0;
    CloseWindow();
}

void KeyboardMenu()
{
    // The items are static and filled again on every call. The fourth item, with MenuEndLabel and
    // type 'n', ends the list.
    static MenuItem items[4];
    static const char *const labels[] = {" Macros...", " Input translate table...", " Output translate table..."};
    static const char *const help[] = {"\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit macros",
                                       "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit input translate table",
                                       "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit output translate table"};
    for (int i = 0; i < 3; i++) {
        items[i] = MenuItem{};
        SetSlot(items[i].label, labels[i]);
        items[i].labelCells = 28;
        items[i].hotkeyPos = 2;
        items[i].type = 'r';
    }
    items[3] = MenuItem{};
    SetSlot(items[3].label, MenuEndLabel);
    items[3].type = 'n';
    MenuLayout menu = ConfiguredMenu(25, 8, 56, 12, 28, items, help, help, "Keyboard", 1);
    for (;;) {
        const int chosen = MenuSelect(menu);
        if (chosen < 0)
            return;
        if (chosen == 0)
            MacroEditor();
        else
            TranslateEditor(chosen == 1 ? TRANSLATE_INPUT : TRANSLATE_OUTPUT);
        // The menu comes back with startItem one past the item just used, for example 1 after the
        // macro editor.
        menu.startItem = chosen + 1;
    }
}
