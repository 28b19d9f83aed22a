/*
 * Builds an eleven-item menu whose ten string items point straight into Phone->DialingCodes, so
 * the menu edits the phone book's codes in place. The eleventh item, of type 'n', ends the list.
 */
#include "dialer/dial_codes_editor.h"

#include <cstdio>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/phone_screen_texts.h"
#include "screen/menus.h"

void EditDialingCodes()
{
    MenuItem items[DialCodeCount + 1] = {};
    const char *help[DialCodeCount];
    const char *editHelp[DialCodeCount];
    for (size_t i = 0; i < DialCodeCount; ++i) {
        MenuItem &item = items[i];
        // Each label is just the code's letter, 'A' plus the index, so item 2 is labelled C.
        item.label[0] = static_cast<char>('A' + i);
        item.labelCells = 3;
        item.valueCells = 30;
        item.maxLength = 30;  // the slot holds 31 characters; 30 are kept
        item.hotkeyPos = 0;
        item.type = 's';
        item.data = Phone->DialingCodes[i];
        help[i] = DialCodeHelp[0];
        editHelp[i] = DialCodeHelp[1];
    }
    std::snprintf(items[DialCodeCount].label, sizeof items[DialCodeCount].label, "%s", MenuEndLabel);
    items[DialCodeCount].type = 'n';

    MenuSelect(ConfiguredMenu(15, 6, 51, 17, 35, items, help, editHelp, "Dialing Codes", 1));
}
