#include "keys/key_set_question.h"

#include "config/config_record.h"
#include "keys/key_sets.h"
#include "screen/console.h"
#include "screen/menus.h"

int AskKeySet()
{
    static const char *const items[] = {"Vantorel", "Procomm+", "Qmodem", "Telix", "Boyan", MenuEndLabel};
    static const char *const help[] = {
        "ARROWS=move \xB1 ENTER=Use Vantorel Communications key set",
        "ARROWS=move \xB1 ENTER=Use Procomm+ key set",
        "ARROWS=move \xB1 ENTER=Use Qmodem key set",
        "ARROWS=move \xB1 ENTER=Use Telix key set",
        "ARROWS=move \xB1 ENTER=Use Boyan key set",
    };
    static_assert(sizeof help / sizeof help[0] == KeySetCount);
    SetTextColor(Config.TerminalFg);
    SetTextBackground(Config.TerminalBg);
    ConsolePuts("\n\r\n\r  Choose the key set you wish to emulate:\n\r");
    const int16_t helpRow = static_cast<int16_t>(ConsoleRows());
    int current = FirstStartKeySet;
    MenuBarLayout bar;
    bar.helpRow = &helpRow;
    bar.barRow = WhereY();
    bar.items = items;
    bar.helpTexts = help;
    bar.current = &current;
    bar.helpFg = Config.StatusFg;
    bar.helpBg = Config.StatusBg;
    bar.textFg = Config.TerminalFg;
    bar.textBg = Config.TerminalBg;
    bar.barFg = Config.TerminalBg;
    bar.barBg = Config.TerminalFg;
    bar.restoreHelpRow = true;
    for (;;) {
        const int key = MenuBar(bar);
        if ((key & 0xFF) == 13) {
            ConsolePuts("\n\r");
            return current;
        }
    }
}
