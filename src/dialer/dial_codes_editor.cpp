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

    MenuSpec spec;
    spec.left = 15;
    spec.top = 6;
    spec.right = 51;
    spec.bottom = 17;
    spec.helpRow = &Config.StatusRow;
    spec.items = items;
    spec.helpTexts = help;
    spec.editHelpTexts = editHelp;
    spec.lineWidth = 35;
    spec.helpFg = Config.StatusFg;
    spec.helpBg = Config.StatusBg;
    spec.textFg = Config.MenuTextFg;
    spec.textBg = Config.MenuBg;
    spec.hotkeyFg = Config.MenuHighlightFg;
    spec.frameFg = Config.MenuBorderFg;
    spec.frameBg = Config.MenuBorderBg;
    spec.barFg = Config.MenuHighlightFg;
    spec.barBg = Config.MenuHighlightBg;
    spec.title = "Dialing Codes";
    spec.startItem = 1;
    MenuSelect(spec);
}
