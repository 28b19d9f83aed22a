/*
 * Asks, on a menu bar in the terminal colours, which built-in key set a new macro file should
 * copy, and returns what AskOnBar gives back. The items follow the order of the KEY_SET_ enum,
 * starting at FirstStartKeySet.
 */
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
    // This check ties the help lines to KeySetCount; items has one extra entry, the MenuEndLabel
    // end marker.
    static_assert(sizeof help / sizeof help[0] == KeySetCount);
    SetTextColor(Config.TerminalFg);
    SetTextBackground(Config.TerminalBg);
    ConsolePuts("\n\r\n\r  Choose the key set you wish to emulate:\n\r");
    const int set = AskOnBar(items, help, FirstStartKeySet, Config.TerminalFg, Config.TerminalBg);
    ConsolePuts("\n\r");
    return set;
}
