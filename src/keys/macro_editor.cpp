/*
 * Runs the macro editing screens. MacroEditor saves the current table, lets the user pick a macro
 * file and loads it, then reads key presses until ESC: it opens EditMacro for the macro bound to
 * the pressed key, or MacroList on L. MacroList builds a static menu of a print entry followed by
 * one string field per macro; each field points straight at a MacroTable text, so edits change the
 * table in place. WriteMacroList formats the table for printing, and PrintMacroList asks for a
 * device until one opens. On leaving, the help file is rebuilt from the macros, or key names fall
 * back to the table in memory.
 */
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "keys/help_file.h"
#include "keys/key_editors.h"
#include "keys/macro_file.h"
#include "keys/macro_table.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/menus.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/windows.h"
#include "services/print_target.h"

namespace {

// MacroFieldWidth is the visible width of the edit field and the minimum room EditLine gets.
enum : int { MacroFieldWidth = 76 };

void Status(const char *text)
{
    ShowStatusText(text, Config.StatusRow);
}

// Says what went wrong with the macro files until a key is pressed.
void ShowProblem(const std::string &problem)
{
    if (problem.empty())
        return;
    // The problem text is cut to 79 characters.
    Status(("\xB1 " + problem).substr(0, 79).c_str());
    // The message stays up until any key is pressed.
    WaitKeyCode();
}

void EditMacro(MacroRecord &m)
{
    Status("\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Change the macro, then press ENTER when finished");
    ConsolePrintf("\n\r\n\r %-20s (keycode=hex %x)\n\r", m.name, m.keyCode);
    const int y = WhereY();
    ConsolePuts(std::string(MacroFieldWidth, static_cast<char>(GlyphShade)).c_str());
    GotoXY(1, y);
    // The text is edited in a local copy, and only an EditLine result of 13028 copies it back. The
    // last byte is forced to 0 in case the record's text fills its whole slot.
    char text[MacroTextSize];
    std::memcpy(text, m.text, sizeof text);
    text[MacroTextSize - 1] = 0;
    static const int exitScans[] = {0x1C, 0x01, KeyListEnd};
    static const int exitChars[] = {13, 27, KeyListEnd};
    // The edit room is at least the field width, and larger when the text is already longer than
    // that.
    const int room = std::max<int>(MacroFieldWidth, static_cast<int>(std::strlen(text)));
    if (EditLine(text, room, MacroFieldWidth, nullptr, exitScans, exitChars,
                 static_cast<int>(std::strlen(text))) == 13028)
        SetSlot(m.text, text);
    // Rows 4 and 5 are cleared after each edit.
    for (int line : {4, 5}) {
        GotoXY(1, line);
        ClearLine();
    }
}

void PrintMacroList(void *)
{
    Status("\xB1 Arrows \xB1 INS \xB1 DEL \xB1 Enter device or file to print to or just ENTER for printer");
    // "PRN" is offered as the default target; the buffer holds up to 60 characters.
    char name[61] = "PRN";
    PrintTarget target{};
    // The prompt repeats until OpenPrintTarget accepts the name; a non-zero PromptLine result
    // leaves without printing.
    do {
        if (PromptLine(name, "Print to device", 10) != 0)
            return;
    } while (!OpenPrintTarget(name, target));
    Status("\xB1 Printing...");
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 below.
    localtime_r(&now, &today);
    WriteMacroList(target.stream, today.tm_mon + 1, today.tm_mday, today.tm_year + 1900);
    ClosePrintTarget(target);
}

} // namespace

void WriteMacroList(FILE *out, int month, int day, int year)
{
    // MacroFile may fill its slot without a terminator, so strnlen bounds the copy.
    std::string file(Config.MacroFile, strnlen(Config.MacroFile, sizeof Config.MacroFile));
    for (char &c : file)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::fprintf(out, "Vantorel Macro List %s\nCompiled %d/%d/%d\n", file.c_str(), month, day, year);
    const std::string dashes(78, '-');
    std::fprintf(out, "%s\n", dashes.c_str());
    int defined = 0;
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++) {
        std::fprintf(out, "%-15s=%-60s\n", MacroTable[i].name, MacroTable[i].text);
        // A macro counts as defined when its text is not empty.
        defined += MacroTable[i].text[0] != 0;
    }
    std::fprintf(out, "%s\n", dashes.c_str());
    std::fprintf(out, "%3d macros total, %3d of which are defined%c", MacroCount, defined, 11);
}

void MacroList()
{
    // These arrays are static because the menu keeps pointers into them. They are sized for every
    // macro plus the print entry and the end marker, and they are rebuilt on each call.
    static MenuItem items[MacroTableSize + 2];
    static const char *help[MacroTableSize + 2];
    static const char *editHelp[MacroTableSize + 2];
    MenuItem &print = items[0];
    print = MenuItem{};
    SetSlot(print.label, "Print Macro List");
    print.labelCells = 20;
    print.type = 'f';
    print.callback = PrintMacroList;
    help[0] = "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 Press ENTER to print macro list";
    editHelp[0] = "\xB1 Printing...";
    int n = 1;
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++, n++) {
        MenuItem &item = items[n];
        item = MenuItem{};
        SetSlot(item.label, MacroTable[i].name);
        item.labelCells = 20;
        item.valueCells = 56;
        item.maxLength = MacroTextSize - 1;
        item.type = 's';
        // data points into MacroTable, so the menu edits macro texts in place; maxLength is one
        // less than the slot, which keeps its last byte for the terminator.
        item.data = MacroTable[i].text;
        help[n] = "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 Press ENTER to change macro";
        editHelp[n] = "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the macro";
    }
    // The entry after the last macro is the end marker that closes the menu.
    items[n] = MenuItem{};
    SetSlot(items[n].label, MenuEndLabel);
    items[n].type = 'n';

    MenuSelect(ConfiguredMenu(1, 10, 80, 22, 78, items, help, editHelp, "Macro List", 1));
}

void MacroEditor()
{
    // Saving first keeps the edits made so far before another file is loaded over the table. A
    // failure is shown but does not stop the editor.
    if (SaveMacros() != 0)
        ShowProblem(MacroProblem());
    OpenWindow(1, 5, 80, 12, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "Macros", 0);
    Status("\xB1 ARROWS \xB1 INS \xB1 DEL \xB1 Either change the macro file or press ENTER");
    char name[sizeof Config.MacroFile];
    std::memcpy(name, Config.MacroFile, sizeof name);
    // A non-zero prompt result closes the window and leaves Config.MacroFile unchanged.
    if (PromptLine(name, "Macro File", 7) != 0) {
        CloseWindow();
        return;
    }
    // The new name is stored before loading because MacroPath reads Config.MacroFile, so
    // LoadMacros reads or creates that file.
    SetSlot(Config.MacroFile, name);
    if (LoadMacros() != MACROS_LOADED)
        ShowProblem(MacroProblem());

    for (;;) {
        GotoXY(1, 2);
        ConsolePuts("       Press the function key(s) you wish to define or command below: ");
        Status("\xB1 Press the key combination to define \xB1 Press L to list macros \xB1 ESC to quit");
        const int key = WaitKeyCode();
        // Only the low byte of the key code is tested, for 27, ESC, here and for L or l below.
        if ((key & 0xFF) == 27)
            break;
        if ((key & 0xFF) == 'L' || (key & 0xFF) == 'l') {
            MacroList();
            continue;
        }
        // A key that no macro is bound to is ignored, and the loop asks again.
        if (MacroRecord *m = FindMacroForKey(key))
            EditMacro(*m);
    }
    Status("\xB1 Making help file from macro file...");
    // If the help file cannot be written, key names are taken from the macro table until a later
    // MakeHelpFile succeeds.
    if (MakeHelpFile() != 0) {
        KeepHelpInMemory();
        ShowProblem("Could not write the help file; key names come from the macros");
    }
    CloseWindow();
}
