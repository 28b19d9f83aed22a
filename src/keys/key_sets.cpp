/*
 * Holds the built-in key sets as a table with one row per key code and one macro text for each of
 * the KeySetCount sets, and looks up a text by code and set. The rows must stay in strictly rising
 * code order, which a compile-time check enforces, so each code has exactly one row. A null cell
 * means the set leaves the key undefined. KeySetText returns an empty string for a null cell, for
 * an unknown code and for a set index out of range alike.
 */
#include "keys/key_sets.h"

#include <cstdint>
#include <iterator>

namespace {

// Each row is one key: its 16-bit code and the text each set binds to it, indexed by the KEY_SET_
// numbers.
struct KeySetRow {
    uint16_t code;
    const char *text[KeySetCount];   // Vantorel, Procomm+, Qmodem, Telix, Boyan; null: none
};

// ESC is a string macro so that adjacent-literal concatenation joins it to the rest of a cell. It
// is undefined right after the table.
#define ESC "\x1b"

// A text in braces names a command, and the help file code pairs the text between the first "{"
// and the first "}" with the key. A cell without both braces gives the help file no line. Keep the
// codes strictly rising when adding rows.
constexpr KeySetRow KeySets[] = {
    {0x0300, {nullptr, nullptr, nullptr, "{PRINTER}", nullptr}},
    {0x0F00, {nullptr, nullptr, "{LINEFEEDS}", "{LINEFEEDS}", "{LINEFEEDS}"}},
    {0x1000, {nullptr, nullptr, "{LEARN SCRIPT}", "{DIALER}", "{DIALER}"}},
    {0x1100, {nullptr, "{XLATETABLES}", "{DOS:DIR /P}", "{XLATETABLES}", "{VIEW FILE}"}},
    {0x1200, {"{CONFIGEMU}", "{ECHO}", "{ECHO}", "{ECHO}", "{ECHO}"}},
    {0x1300, {"{DOS:DIR /P}", "{CAPTURE}", "{DOS}", "{RECEIVE FILES}", "{RUN SCRIPT}"}},
    {0x1400, {"{XLATETABLES}", nullptr, "{DUMP SCREEN}", "{CONFIGEMU}", "{XLATETABLES}"}},
    {0x1500, {"{KEYCONFIG}", nullptr, "{FILE MANAGER}", "{LEARN SCRIPT}", nullptr}},
    {0x1600, {"{DUMP SCREEN}", "{CONFIGEMU}", "{SCROLL-BAK}", "{LOG}", "{LOG}"}},
    {0x1700, {"{RUN SCRIPT}", "{FILE MANAGER}", nullptr, "{DUMP SCREEN}", nullptr}},
    {0x1800, {"{CHANGE DIR}", nullptr, "{CHANGE DIR}", "{CONFIG}", "{SEND ANSI}"}},
    {0x1900, {"{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}"}},
    {0x1E00, {"{SEND ANSI}", "{VIEW FILE}", "{XLATETABLES}", "{VIEW FILE}", "{CONFIGEMU}"}},
    {0x1F00, {"{DOS}", "{CONFIG}", nullptr, "{SEND FILES}", "{DUMP SCREEN}"}},
    {0x2000, {"{DIALER}", "{DIALER}", "{DIALER}", "{DIALER}", "{DIALER}"}},
    {0x2100, {"{FILE MANAGER}", "{DOS:DIR /P}", "{RUN SCRIPT}", "{FILE MANAGER}", "{FILE MANAGER}"}},
    {0x2200, {"{CHANGE DRIVE}", "{DUMP SCREEN}", "{CONFIGEMU}", "{RUN SCRIPT}", "{LINES}"}},
    {0x2300, {"{HANG-UP}", "{HANG-UP}", "{HANG-UP}", "{HANG-UP}", "{HANG-UP}"}},
    {0x2400, {nullptr, nullptr, "{MACROCONFIG}", "{DOS}", "{DOS}"}},
    {0x2500, {"{CAPTURE}", nullptr, nullptr, "{MACROCONFIG}", "{KEYCONFIG}"}},
    {0x2600, {"{LEARN SCRIPT}", "{PRINTER}", "{CHANGE DRIVE}", "{CAPTURE}", "{CAPTURE}"}},
    {0x2C00, {nullptr, "{HELPSCREEN}", "{BSISDEL}", "{HELPSCREEN}", "{CLRSCR}"}},
    {0x2D00, {"{EXIT}", "{EXIT}", "{EXIT}", "{EXIT}", "{EXIT}"}},
    {0x2E00, {"{CLRSCR}", "{CLRSCR}", "{CLRSCR}", "{CLRSCR}", "{CONFIG}"}},
    {0x2F00, {"{VIEW FILE}", "{VIEW FILE}", "{VIEW FILE}", nullptr, "{VIEW FILE}"}},
    {0x3000, {"{SEND BREAK}", "{SEND BREAK}", nullptr, "{SCROLL-BACK}", nullptr}},
    {0x3100, {"{CONFIG}", "{SEND ANSI}", "{CONFIG}", "{SEND ANSI}", "{CHANGE DIR}"}},
    {0x3200, {"{MACROCONFIG}", "{MACROCONFIG}", nullptr, nullptr, "{MACROCONFIG}"}},
    {0x3600, {nullptr, nullptr, nullptr, nullptr, "{HELPSCREEN}"}},
    {0x3B00, {nullptr, nullptr, "{HELPSCREEN}", nullptr, nullptr}},
    {0x4700, {ESC "[H", ESC "[H", ESC "[H", ESC "[H", ESC "[H"}},
    {0x4800, {ESC "[A", ESC "[A", ESC "[A", ESC "[A", ESC "[A"}},
    {0x4900, {"{SEND FILES}", "{SEND FILES}", "{SEND FILES}", "{SEND FILES}", "{SEND FILES}"}},
    {0x4B00, {ESC "[D", ESC "[D", ESC "[D", ESC "[D", ESC "[D"}},
    {0x4D00, {ESC "[C", ESC "[C", ESC "[C", ESC "[C", ESC "[C"}},
    {0x4F00, {ESC "[K", ESC "[K", ESC "[K", ESC "[K", ESC "[K"}},
    {0x5000, {ESC "[B", ESC "[B", ESC "[B", ESC "[B", ESC "[B"}},
    {0x5100, {"{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}"}},
    {0x5300, {"\x7f", "\x7f", "\x7f", "\x7f", "\x7f"}},
    {0x6800, {nullptr, "{LOG}", nullptr, nullptr, nullptr}},
    {0x6A00, {nullptr, "{LINEFEEDS}", nullptr, nullptr, nullptr}},
    {0x6B00, {nullptr, "{DOS}", nullptr, nullptr, nullptr}},
    {0x6C00, {nullptr, "{RUN SCRIPT}", nullptr, nullptr, nullptr}},
    {0x6D00, {nullptr, "{SCROLL-BACK}", nullptr, nullptr, nullptr}},
    {0x6E00, {nullptr, "{CHANGE DIR}", nullptr, nullptr, nullptr}},
    {0x6F00, {nullptr, "{KEYCONFIG}", nullptr, nullptr, nullptr}},
    {0x7000, {nullptr, "{CHANGE DRIVE}", nullptr, nullptr, nullptr}},
    {0x7100, {nullptr, "{LEARN SCRIPT}", nullptr, nullptr, nullptr}},
    {0x7200, {nullptr, nullptr, nullptr, nullptr, "{PRINTER}"}},
    {0x7500, {nullptr, nullptr, "{SEND BREAK}", "{SEND BREAK}", "{SEND BREAK}"}},
    {0x7700, {"{HELPSCREEN}", nullptr, "{CAPTURE}", nullptr, nullptr}},
    {0x7800, {"{LOG}", "{SCROLL-BAK}", "{XFLOW}", "{DOS:DIR /P}", nullptr}},
    {0x7900, {"{PRINTER}", "{XFLOW}", "{CGA25}", "{KEYCONFIG}", nullptr}},
    {0x7A00, {"{ECHO}", "{DOORWAY}", nullptr, "{CHANGE DRIVE}", nullptr}},
    {0x7B00, {"{SCROLL-BAK}", "{STATUS}", "{LINES}", "{CHANGE DIR}", nullptr}},
    {0x7C00, {"{XFLOW}", "{CGA25}", nullptr, "{SCROLL-BAK}", nullptr}},
    {0x7D00, {"{DOORWAY}", "{LINES}", "{KEYCONFIG}", "{XFLOW}", nullptr}},
    {0x7E00, {"{STATUS}", nullptr, "{SEND ANSI}", "{STATUS}", nullptr}},
    {0x7F00, {"{LINEFEEDS}", nullptr, nullptr, "{CGA25}", nullptr}},
    {0x8000, {"{LINES}", nullptr, "{PRINTER}", "{LINES}", nullptr}},
    {0x8100, {"{BSISDEL}", "{BSISDEL}", "{LOG}", "{BSISDEL}", nullptr}},
    {0x8200, {nullptr, nullptr, "{STATUS}", nullptr, nullptr}},
    {0x8300, {nullptr, nullptr, "{DOORWAY}", "{DOORWAY}", nullptr}},
    {0x9800, {"{SCROLL-BACK}", nullptr, "{SCROLL-BACK}", nullptr, nullptr}},
};

#undef ESC

// This is constexpr so that the static_assert below runs it at compile time. The >= test rejects a
// duplicate code as well as a row out of order.
constexpr bool SortedByCode()
{
    for (size_t i = 1; i < std::size(KeySets); i++)
        if (KeySets[i - 1].code >= KeySets[i].code)
            return false;
    return true;
}
static_assert(SortedByCode(), "one row per key, in code order");

} // namespace

// The names follow the KEY_SET_ enum order, so KeySetNames[FirstStartKeySet] names the default
// set.
const char *const KeySetNames[KeySetCount] = {"Vantorel", "Procomm+", "Qmodem", "Telix", "Boyan"};

const char *KeySetText(int keyCode, int set)
{
    // A set index outside 0 to KeySetCount - 1 gives "" rather than reading past a row.
    if (set < 0 || set >= KeySetCount)
        return "";
    // The lookup is linear. The code is cut to 16 bits first, so 0x13B00 would match the 0x3B00
    // row.
    for (const KeySetRow &row : KeySets)
        if (row.code == static_cast<uint16_t>(keyCode))
            return row.text[set] != nullptr ? row.text[set] : "";
    return "";
}
