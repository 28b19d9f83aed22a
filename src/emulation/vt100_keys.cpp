// The VT-100 keyboard: keys to VT100 or VT52 sequences, sent with the command pacing.
#include <cstdint>

#include "emulation/vt100.h"
#include "port/comm_port.h"

namespace {

enum : int {
    KEY_ENTER = 0x1C0D, KEY_DELETE = 0x5300, KEY_BACKSPACE = 0x0E08,
    KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_RIGHT = 0x4D00, KEY_LEFT = 0x4B00,
    KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_CTRL_HOME = 0x7700, KEY_CTRL_PGUP = 0x8400,
    KEY_CTRL_PGDN = 0x7600,
};

struct KeySequence {
    int key;
    const char *sequence;
};

// The keypad with NumLock on, and the letter each sends in application state.
struct KeypadKey {
    int key;
    char letter;
};

constexpr KeypadKey Keypad[] = {
    {0x372A, 'l'}, {0x4737, 'w'}, {0x4838, 'x'}, {0x4939, 'y'}, {0x4A2D, 'm'},
    {0x4B34, 't'}, {0x4C35, 'u'}, {0x4D36, 'v'}, {0x4E2B, 'M'}, {0x4F31, 'q'},
    {0x5032, 'r'}, {0x5133, 's'}, {0x5230, 'p'}, {0x532E, 'n'},
};

constexpr KeySequence Vt52Keys[] = {
    {0x3B00, "\x1bP"}, {0x3C00, "\x1bQ"}, {0x3D00, "\x1bR"}, {0x3E00, "\x1bS"},
    {KEY_UP, "\x1b" "A"}, {KEY_DOWN, "\x1b" "B"}, {KEY_RIGHT, "\x1b" "C"}, {KEY_LEFT, "\x1b" "D"},
};

constexpr KeySequence ApplicationCursorKeys[] = {
    {KEY_UP, "\x1bOA"}, {KEY_DOWN, "\x1bOB"}, {KEY_RIGHT, "\x1bOC"}, {KEY_LEFT, "\x1bOD"},
};

constexpr KeySequence NormalCursorKeys[] = {
    {KEY_HOME, "\x1b[H"},      {KEY_UP, "\x1b[A"},        {KEY_DOWN, "\x1b[B"},
    {KEY_RIGHT, "\x1b[C"},     {KEY_LEFT, "\x1b[D"},      {KEY_END, "\x1b[K"},
    {KEY_CTRL_HOME, "\x1b[L"}, {KEY_CTRL_PGUP, "\x1b[M"}, {KEY_CTRL_PGDN, "\x1b[H\x1b[2J"},
};

// First key of each PF row (F1, Shift-F1, Ctrl-F1, Alt-F1); the next three follow by 0x100.
constexpr int PfRowStart[PF_ROWS] = {0, 0x3B00, 0x5400, 0x5E00, 0x6800};

// One character at a time, each followed by the command pacing.
void SendKeySequence(const char *s)
{
    // Each byte goes out on its own, with PortSleep of CommandPacing ms after it. At pacing 10, a
    // three-byte cursor sequence takes about 30 ms; a pacing of zero or less sends with no pause.
    for (; *s; ++s) {
        SendByte(uint8_t(*s));
        if (Vt100Settings.CommandPacing > 0) PortSleep(Vt100Settings.CommandPacing);
    }
}

// Sends at the first row whose key matches and returns true; false leaves the port untouched so
// the caller can try the next table.
template <size_t N>
bool SendFromTable(const KeySequence (&table)[N], int key)
{
    for (const KeySequence &row : table) {
        if (row.key != key) continue;
        SendKeySequence(row.sequence);
        return true;
    }
    return false;
}

// Builds ESC, the introducer and the row's letter; MapKey passes '?' in VT52 mode and 'O' in ANSI
// mode.
bool SendKeypad(int key, char introducer)
{
    for (const KeypadKey &row : Keypad) {
        if (row.key != key) continue;
        const char sequence[] = {'\x1b', introducer, row.letter, 0};
        SendKeySequence(sequence);
        return true;
    }
    return false;
}

}  // namespace

// A negative host mode (Start puts -1) falls back to the setup switch; the atomic read matters
// because the receive side may set the mode meanwhile.
int Vt100CursorKeysApplication()
{
    int host = Vt100ModeOf(Vt100Emu.cursorKeysMode);
    return host >= 0 ? host : Vt100Settings.CursorKeysApplication;
}

int Vt100KeypadApplication()
{
    int host = Vt100ModeOf(Vt100Emu.keypadMode);
    return host >= 0 ? host : Vt100Settings.KeypadApplication;
}

// Returns 0 when the key went out here as a sequence or byte, else the key unchanged for the
// caller. The order matters: Enter and Delete first, then the VT52 or ANSI cursor tables, the
// keypad, and last the PF keys.
int Vt100MapKey(int key)
{
    Vt100State &v = Vt100Emu;
    if (key == KEY_ENTER && Vt100ModeOf(v.newLineMode)) {
        SendKeySequence("\r\n");
        // Zeroing key marks it as sent, so the checks below skip it.
        key = 0;
    }
    if (key == KEY_DELETE || (key == KEY_BACKSPACE && Vt100Settings.BackspaceDel)) {
        SendByte(127);
        key = 0;
    }
    if (key == 0) return 0;
    if (Vt100ModeOf(v.vt52)) {
        if (SendFromTable(Vt52Keys, key)) return 0;
        // VT52 mode has its own table and sends keypad letters only in alternate keypad state; it
        // offers no PF keys.
        if (Vt100ModeOf(v.keypadState) && SendKeypad(key, '?')) return 0;
        return key;
    }
    bool sent = Vt100CursorKeysApplication() ? SendFromTable(ApplicationCursorKeys, key)
                                                    : SendFromTable(NormalCursorKeys, key);
    if (sent) return 0;
    if (Vt100KeypadApplication() && SendKeypad(key, 'O')) return 0;
    int pfRow = Vt100Settings.PfKeys;
    if (pfRow > PF_OFF && pfRow < PF_ROWS) {
        // Example: the PF_FKEY row starts at 0x3B00, so key 0x3D00 gives (0x3D00 - 0x3B00) >> 8 =
        // 2 and sends ESC O R. A key below the row start gives a negative pf, and a nonzero low
        // byte rejects the key as well.
        int pf = (key - PfRowStart[pfRow]) >> 8;
        if ((key & 0xFF) == 0 && pf >= 0 && pf < 4) {
            const char sequence[] = {'\x1b', 'O', char('P' + pf), 0};
            SendKeySequence(sequence);
            return 0;
        }
    }
    return key;
}
