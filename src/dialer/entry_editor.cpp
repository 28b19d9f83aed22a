/*
 * Shows one phone-book entry as a menu of its fields beside the list, then writes the edited
 * values back into that entry. Text fields and the speed are edited in place through pointers into
 * the entry. Parity, data bits and stop bits are edited as single letters held in locals, and the
 * total calls as a clamped local. Duplex, protocol and emulation are held as texts in
 * EditorChoices, which callback items toggle or replace through a sub-menu. After MenuSelect
 * returns, every local is mapped back to the entry's codes and the entry is marked modified.
 */
#include "dialer/entry_editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/phone_screen_texts.h"
#include "emulation/emulation.h"
#include "screen/menus.h"

namespace {

// Texts of the choice items, kept while the editor is open.
struct EditorChoices {
    // The callbacks get a pointer to one of these members and size their writes by that member, so
    // each callback item's data must be the matching member.
    char duplex[16];
    char protocol[32];
    char emulation[EMULATION_NAME_BYTES + 1];
};

const char HalfDuplex[] = "HALF (ECHO ON)";
const char FullDuplex[] = "FULL (ECHO OFF)";

// Uses the first table row with a non-empty name whose hotkey matches the letter, ignoring case,
// and cuts the name to 20 characters. For example, hotkey 'z' with the name "Zmodem" gives "z
// [Zmodem]". When nothing matches, the text starts with a blank, and EditEntry stores that blank
// back as the protocol letter.
void ProtocolText(char *out, size_t size, char letter)
{
    for (size_t row = 0; row < ProtocolRows; ++row) {
        const ProtocolEntry &p = Config.ProtocolTable[row];
        if (p.Name[0] != '\0' &&
            std::toupper(static_cast<unsigned char>(p.HotKey)) == std::toupper(static_cast<unsigned char>(letter))) {
            std::snprintf(out, size, "%c [%.20s]", p.HotKey, p.Name);
            return;
        }
    }
    std::snprintf(out, size, " [Undefined]");
}

// Any text other than the half-duplex text, including an empty one, becomes half duplex.
void ToggleDuplex(void *data)
{
    char *text = static_cast<char *>(data);
    std::snprintf(text, sizeof EditorChoices{}.duplex, "%s",
                  std::strcmp(text, HalfDuplex) == 0 ? FullDuplex : HalfDuplex);
}

void ChooseProtocol(void *data)
{
    char *text = static_cast<char *>(data);
    std::vector<MenuItem> items;
    // Maps each menu position to its table row, since rows with empty names get no item.
    std::vector<int> rows;
    int start = 0;
    for (size_t row = 0; row < ProtocolRows; ++row) {
        const ProtocolEntry &p = Config.ProtocolTable[row];
        if (p.Name[0] == '\0')
            continue;
        MenuItem item{};
        std::snprintf(item.label, sizeof item.label, "%.20s", p.Name);
        item.labelCells = 20;
        item.type = 'r';
        const char *hot = nullptr;
        for (const char *c = item.label; *c && !hot; ++c)
            if (std::toupper(static_cast<unsigned char>(*c)) == std::toupper(static_cast<unsigned char>(p.HotKey)))
                hot = c;
        // The hotkey position is 1-based and is 0 when the label lacks the letter; for the name
        // "Kermit" with hotkey 'm' it is 4.
        item.hotkeyPos = hot ? static_cast<int32_t>(hot - item.label) + 1 : 0;
        // This match is case-sensitive, unlike ProtocolText's, so a text built from a
        // different-case letter opens on the first item.
        if (text[0] == p.HotKey)
            start = static_cast<int>(items.size());
        items.push_back(item);
        rows.push_back(static_cast<int>(row));
    }
    // With no named protocol there is no menu, and the text stays as it was.
    if (items.empty())
        return;
    MenuItem end{};
    std::snprintf(end.label, sizeof end.label, "%s", MenuEndLabel);
    end.type = 'n';
    items.push_back(end);
    std::vector<const char *> help(items.size(), HelpProtocolChoice);

    int choice = MenuSelect(ConfiguredMenu(20, 3, 41, 3 + static_cast<int>(rows.size()) + 1, 20, items.data(),
                                           help.data(), help.data(), "Protocol", start + 1));
    // Only a protocol item changes the text; the end item's index equals rows.size(), and that or
    // a negative result leaves the text unchanged.
    if (choice >= 0 && choice < static_cast<int>(rows.size())) {
        const ProtocolEntry &p = Config.ProtocolTable[rows[static_cast<size_t>(choice)]];
        std::snprintf(text, sizeof EditorChoices{}.protocol, "%c [%.20s]", p.HotKey, p.Name);
    }
}

void ChooseEmulation(void *data)
{
    char *text = static_cast<char *>(data);
    // The extra slot holds the end marker.
    MenuItem items[EMULATION_COUNT + 1] = {};
    const char *help[EMULATION_COUNT];
    const char *editHelp[EMULATION_COUNT];
    int start = 0;
    for (int n = 0; n < EMULATION_COUNT; ++n) {
        std::snprintf(items[n].label, sizeof items[n].label, "%.*s", EMULATION_NAME_BYTES,
                      EmulationNames[n]);
        items[n].labelCells = 20;
        items[n].type = 'r';
        // The menu opens on the item whose full name equals the current text, or on the first
        // item.
        if (std::strcmp(items[n].label, text) == 0)
            start = n;
        help[n] = HelpEmulationChoice;
        editHelp[n] = HelpEmulationChoiceEdit;
    }
    std::snprintf(items[EMULATION_COUNT].label, sizeof items[0].label, "%s", MenuEndLabel);
    items[EMULATION_COUNT].type = 'n';

    int choice = MenuSelect(ConfiguredMenu(25, 15, 48, 15 + EMULATION_COUNT + 1, 22, items, help, editHelp,
                                           "Emulations", start + 1));
    // The chosen name is cut to EMULATION_NAME_BYTES, so the emulation member always has room for
    // it and its NUL.
    if (choice >= 0 && choice < EMULATION_COUNT)
        std::snprintf(text, sizeof EditorChoices{}.emulation, "%.*s", EMULATION_NAME_BYTES,
                      EmulationNames[choice]);
}

// Every label takes 11 cells; shown is the number of cells given to the value and kept is the
// longest value the item accepts.
MenuItem Item(const char *label, int hotkeyPos, int shown, int kept, char type, void *data,
              void (*callback)(void *) = nullptr)
{
    MenuItem item{};
    std::snprintf(item.label, sizeof item.label, "%s", label);
    item.labelCells = 11;
    item.valueCells = shown;
    item.maxLength = kept;
    item.hotkeyPos = hotkeyPos;
    item.type = type;
    item.callback = callback;
    item.data = data;
    return item;
}

MenuItem Separator() { return Item("", 0, 0, 0, 'n', nullptr); }

// Paints a frame 29 cells wide from column 51, over rows 1 to 22 with the title on row 2, before
// the menu is drawn inside it.
void DrawBox()
{
    FillAt(51, 1, 29, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.TerminalBg));
    PutAt(51, 2, "         Edit Entry          ", DialerAttr(Config.MenuHighlightFg, Config.MenuHighlightBg));
    FillAt(51, 3, 29, CP_UPPER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuBg));
    for (int row = 4; row < 22; ++row)
        FillAt(51, row, 29, ' ', DialerAttr(Config.MenuTextFg, Config.MenuBg));
    FillAt(51, 22, 29, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.TerminalBg));
}

}  // namespace

void EditEntry(int index)
{
    // The entry is taken by reference, so the text and speed items change the book entry while the
    // menu runs.
    PhoneEntry &e = BookEntry(index);
    EditorChoices choices{};
    std::snprintf(choices.duplex, sizeof choices.duplex, "%s", e.Duplex ? HalfDuplex : FullDuplex);
    ProtocolText(choices.protocol, sizeof choices.protocol, e.EntryProtocol);
    // The emulation is found by the first letter of its name. With no match, or a '\0' code, the
    // text stays empty, and saving then stores '\0'.
    for (int n = 0; n < EMULATION_COUNT; ++n)
        if (e.EntryEmulation != '\0' && EmulationNames[n][0] == e.EntryEmulation) {
            std::snprintf(choices.emulation, sizeof choices.emulation, "%.*s",
                          EMULATION_NAME_BYTES, EmulationNames[n]);
            break;
        }
    // Entry parity codes are 1 even and 2 odd; any other code is shown as N.
    char parity = e.EntryParity == 1 ? 'E' : e.EntryParity == 2 ? 'O' : 'N';
    char bits = e.EntryDataBits == 7 ? '7' : '8';
    char stop = e.EntryStopBits == 2 ? '2' : '1';
    // The count is clamped to 9999 so that it fits 4 cells and an int16_t. An entry with 12000
    // calls shows 9999, and callsShown lets an unedited 9999 leave the stored 12000 alone.
    int16_t calls = static_cast<int16_t>(e.TotalCalls > 9999 ? 9999 : e.TotalCalls);
    int16_t callsShown = calls;

    MenuItem items[] = {
        Item(" Name", 2, 17, 30, 's', e.Name),
        Item(" nUmber", 3, 17, 40, 's', e.Number),
        Separator(),
        Item(" Speed", 2, 6, 6, 'l', &e.EntrySpeed),
        Item(" Parity", 2, 1, 1, 'c', &parity),
        Item(" Bits", 2, 1, 1, 'c', &bits),
        Item(" sTop", 3, 1, 1, 'c', &stop),
        Item(" Duplex", 2, 15, 15, 'f', choices.duplex, ToggleDuplex),
        Separator(),
        Item(" sCript", 3, 12, 30, 's', e.ScriptFile),
        Item(" pAssword", 3, 14, 30, 's', e.Password),
        Separator(),
        Item(" pRotocol", 3, 17, 17, 'f', choices.protocol, ChooseProtocol),
        Item(" Emulation", 2, 11, 11, 'f', choices.emulation, ChooseEmulation),
        Separator(),
        Item(" Info file", 2, 17, 60, 's', e.InfoFile),
        Item(" Last call", 2, 8, 8, 's', e.LastCall),
        Item(" Ttl calls", 2, 4, 4, 'd', &calls),
        Item(MenuEndLabel, 0, 0, 0, 'n', nullptr),
    };
    // There is one help text per item except the end marker, and the static_assert below keeps the
    // two arrays in step.
    static const char *const moveTexts[] = {
        "ENTER=Edit the name", "ENTER=Edit the number", "", "ENTER=Edit the speed setting",
        "ENTER=Edit the parity setting", "ENTER=Edit the data bits setting",
        "ENTER=Edit the stop bits setting", "ENTER=Edit the default dulpex (Half or Full)", "",
        "ENTER=Edit the auto-executing script", "ENTER=Edit the user password", "",
        "ENTER=Edit the default protocol", "ENTER=Edit the default emulation", "",
        "ENTER=Edit the information/comments filename", "ENTER=Edit the last date of call",
        "ENTER=Edit the total calls",
    };
    // Edit help per item; separators keep the moving text.
    static const int editHelpOf[] = {0, 1, -1, 2, 3, 4, 5, 6, -1, 7, 8, -1, 9, 10, -1, 11, 12, 13};
    constexpr size_t count = sizeof moveTexts / sizeof moveTexts[0];
    static_assert(sizeof items / sizeof items[0] == count + 1);
    char help[count][80];
    const char *helpTexts[count];
    const char *editTexts[count];
    // Each help line pads the item's text to 47 columns between fixed key hints. In edit mode, an
    // item that has an index in editHelpOf uses that EntryEditHelp line instead.
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(help[i], sizeof help[i], "\xB1" "ARROWS=move \xB1 %-47s\xB1 ESC=save entry ",
                      moveTexts[i]);
        helpTexts[i] = help[i];
        editTexts[i] = editHelpOf[i] >= 0 ? EntryEditHelp[editHelpOf[i]] : help[i];
    }

    DrawBox();
    // The menu's result is not checked, so every way out of the menu runs the write-back below.
    MenuSelect(ConfiguredMenu(50, 3, 80, 22, 29, items, helpTexts, editTexts));

    e.Reserved = 0;
    // The first character of each choice text is the letter code the entry stores.
    e.EntryEmulation = choices.emulation[0];
    e.EntryProtocol = choices.protocol[0];
    // Lowercase letters are accepted, and any other letter leaves EntryParity as it was.
    switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'N': e.EntryParity = 0; break;
    case 'E': e.EntryParity = 1; break;
    case 'O': e.EntryParity = 2; break;
    default: break;
    }
    // Any data-bits letter other than '7' saves as 8, and any stop-bits letter other than '2'
    // saves as 1.
    e.EntryDataBits = bits == '7' ? 7 : 8;
    e.EntryStopBits = stop == '2' ? 2 : 1;
    e.Duplex = std::strcmp(choices.duplex, HalfDuplex) == 0 ? 1 : 0;
    // The count is written only when the user changed it and it is not negative.
    if (calls != callsShown && calls >= 0)
        e.TotalCalls = static_cast<uint16_t>(calls);
    // The entry is marked even when nothing changed, and PatchForeignBook writes back only marked
    // entries.
    e.Modified = 1;
}
