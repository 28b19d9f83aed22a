/*
 * Runs the Quorix row. The screen goes through the shared ANSI engine with its own state and
 * colour rules: ESC [ 0 m gives 7 on 0, underline gives 9, and there are no BBS extensions. For
 * keys, QuorixMapKey flips a remote-keyboard mode on the toggle key and shows a status box. While
 * remote mode is on, a key found in QuorixRemoteKeys is sent as its escape sequence through
 * EmulationSendPaced and swallowed. QuorixStart always begins in local mode.
 */
#include "emulation/quorix.h"

#include <cstring>

#include "screen/console.h"
#include "screen/message_box.h"

AnsiState QuorixEmu;
const AnsiColourRules QuorixColours = {0, 7, 0, 9, 0};
int QuorixRemoteKeyboard = 0;

namespace {

int QuorixReceiveChar(int raw, int translated)
{
    return AnsiEngineReceive(QuorixEmu, QuorixColours, raw, translated);
}

size_t QuorixReceiveText(const uint8_t *raw, const uint8_t *translated, size_t n)
{
    return AnsiEngineReceiveText(QuorixEmu, QuorixColours, raw, translated, n);
}

int QuorixStart()
{
    QuorixRemoteKeyboard = 0;
    return AnsiStartState(QuorixEmu);
}

constexpr QuorixKey Key(int code, const char *sequence)
{
    // Only up to four characters are copied. The sequence array holds at least five, as Prefixed
    // shows, so the zeroed remainder always ends the text.
    QuorixKey k{code, {}};
    for (int i = 0; i < 4 && sequence[i]; ++i) k.sequence[i] = sequence[i];
    return k;
}

constexpr QuorixKey Prefixed(int code, char group, char c)
{
    // For example, Prefixed(code, 's', '!') sends ESC s ESC !.
    return QuorixKey{code, {'\x1b', group, '\x1b', c, 0}};
}

// Scan codes of A-Z, in letter order.
constexpr int LetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// F1-F10 are consecutive scan codes; F11 and F12 of every row sit at 0x85-0x8C.
constexpr int FunctionKey(int firstScan, int elevenScan, int n)
{
    // The scan code goes in the high byte. FunctionKey(0x3B, 0x85, 0) is 0x3B00, while n = 10
    // gives 0x8500 and n = 11 gives 0x8600.
    return (n < 10 ? firstScan + n : elevenScan + (n - 10)) << 8;
}

constexpr char FunctionDigits[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '='};
constexpr char ShiftedDigits[12] = {'!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+'};

constexpr std::array<QuorixKey, QUORIX_REMOTE_KEYS> MakeRemoteKeys()
{
    std::array<QuorixKey, QUORIX_REMOTE_KEYS> keys{};
    // Fills 26 letter rows, 14 single keys and 4 rows for each of the 12 function keys, which is
    // 88 rows in order.
    size_t n = 0;
    for (int i = 0; i < 26; ++i) {
        char sequence[3] = {'\x1b', char('A' + i), 0};
        // A letter key is matched by its scan code with a zero low byte and sends ESC followed by
        // the capital letter.
        keys[n++] = Key(LetterScans[i] << 8, sequence);
    }
    // These codes carry a low byte too, such as 0x011B and 0x2E03, and a key matches only when
    // both bytes agree.
    keys[n++] = Key(0x011B, "\x1b\x1b");
    keys[n++] = Key(0x0F00, "\x1bt");
    keys[n++] = Key(0x4800, "\x1bw");
    keys[n++] = Key(0x5000, "\x1bz");
    keys[n++] = Key(0x4B00, "\x1b<");
    keys[n++] = Key(0x4D00, "\x1b>");
    keys[n++] = Key(0x4700, "\x1bh");
    keys[n++] = Key(0x4F00, "\x1b" "e");
    keys[n++] = Key(0x4900, "\x1bu");
    keys[n++] = Key(0x5100, "\x1bn");
    keys[n++] = Key(0x5200, "\x1bi");
    keys[n++] = Key(0x5300, "\x1b" "d");
    keys[n++] = Key(0x2E03, "\x1b" "c");
    keys[n++] = Key(0x8300, "\x1by");
    for (int i = 0; i < 12; ++i) {
        char sequence[3] = {'\x1b', FunctionDigits[i], 0};
        keys[n++] = Key(FunctionKey(0x3B, 0x85, i), sequence);
        // The plain row sends ESC and a digit; the other three rows send their group letter with
        // the shifted symbol of that digit.
        keys[n++] = Prefixed(FunctionKey(0x54, 0x87, i), 's', ShiftedDigits[i]);
        keys[n++] = Prefixed(FunctionKey(0x5E, 0x89, i), 'l', ShiftedDigits[i]);
        keys[n++] = Prefixed(FunctionKey(0x68, 0x8B, i), 'a', ShiftedDigits[i]);
    }
    return keys;
}

void ShowKeyboardMode()
{
    OpenMessageBox("Status", 1, 25);
    ConsolePuts(QuorixRemoteKeyboard ? "Remote QUORIX keyboard" : "Local QUORIX keyboard");
    WaitKeyOrTimeout(1);
    CloseMessageBox();
}

}  // namespace

const std::array<QuorixKey, QUORIX_REMOTE_KEYS> QuorixRemoteKeys = MakeRemoteKeys();

int QuorixMapKey(int key)
{
    if (key == QUORIX_TOGGLE_KEY) {
        QuorixRemoteKeyboard = !QuorixRemoteKeyboard;
        ShowKeyboardMode();
    }
    // The toggle key is not swallowed: after the flip it goes on like any other key.
    if (!QuorixRemoteKeyboard) return key;
    // A linear search where the first match wins. A matched key returns 0 even while
    // EmulationSendPaced is null, so it is then dropped.
    for (const QuorixKey &row : QuorixRemoteKeys) {
        if (row.key != key) continue;
        if (EmulationSendPaced) EmulationSendPaced(row.sequence);
        return 0;
    }
    return key;
}

const EmulationOperations QuorixEmulation = {
    QuorixStart,  EmulationNothing, QuorixReceiveChar, EmulationNoSetup,
    QuorixMapKey, EmulationBell,    RecordedBackspace, EmulationRefresh, QuorixReceiveText};
