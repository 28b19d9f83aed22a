/*
 * Turns keyboard input into PC keyboard codes: the scan code in the high byte and the character,
 * if any, in the low byte. Raw terminal bytes go through DecodeKeyBytes, which hands CSI and SS3
 * sequences to their decoders; ncurses key constants go through CursesKeyCode and ncurses extended
 * key names through CursesNamedKeyCode. Every path ends in NamedKeyCode, which reads the NamedKeys
 * row of a key, or in CharKeyCode, which reads the scan and control tables. WithAlt adds Alt to a
 * finished code, as for a key preceded by ESC. The byte decoders return a status: partial (wait
 * for more bytes unless final), complete with length and code, or ignored with the length to drop.
 */
#include "platform/term/keymap.h"

#include <cstdlib>
#include <cstring>
#include <curses.h>

namespace {

// One row per named key, holding its code on its own and with Shift, Ctrl and Alt.
struct NamedRow {
    NamedKey key;
    int plain, shift, ctrl, alt;
};

// PC keyboard codes; a 0 means the combination gives the plain code (or, for Alt, nothing).
constexpr NamedRow NamedKeys[] = {
    {NK_NONE, 0, 0, 0, 0},
    {NK_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {NK_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {NK_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {NK_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {NK_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {NK_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {NK_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {NK_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {NK_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {NK_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {NK_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {NK_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {NK_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {NK_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {NK_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {NK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {NK_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {NK_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {NK_PGUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {NK_PGDN, 0x5100, 0x5100, 0x7600, 0xA100},
    {NK_INS, 0x5200, 0x5200, 0x9200, 0xA200},
    {NK_DEL, 0x5300, 0x5300, 0x9300, 0xA300},
    {NK_CENTER, 0x4C00, 0x4C00, 0x8F00, 0},
    {NK_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {NK_ESC, 0x011B, 0x011B, 0x011B, 0x0100},
    {NK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {NK_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {NK_KP_SLASH, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {NK_KP_STAR, 0x372A, 0x372A, 0x9600, 0x3700},
    {NK_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {NK_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {NK_KP_DOT, 0x532E, 0x532E, 0, 0},
    {NK_KP_0, 0x5230, 0x5230, 0, 0},
    {NK_KP_1, 0x4F31, 0x4F31, 0, 0},
    {NK_KP_2, 0x5032, 0x5032, 0, 0},
    {NK_KP_3, 0x5133, 0x5133, 0, 0},
    {NK_KP_4, 0x4B34, 0x4B34, 0, 0},
    {NK_KP_5, 0x4C35, 0x4C35, 0, 0},
    {NK_KP_6, 0x4D36, 0x4D36, 0, 0},
    {NK_KP_7, 0x4737, 0x4737, 0, 0},
    {NK_KP_8, 0x4838, 0x4838, 0, 0},
    {NK_KP_9, 0x4939, 0x4939, 0, 0},
};
// Together with RowsInOrder this lets NamedKeys[key] be indexed directly by a NamedKey value.
static_assert(std::size(NamedKeys) == NK_COUNT);

constexpr bool RowsInOrder()
{
    for (int i = 0; i < NK_COUNT; ++i)
        if (NamedKeys[i].key != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "NamedKeys is indexed by NamedKey");

// Scan codes of the US layout for ASCII 0x20-0x7E.
constexpr unsigned char PrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Control characters as the PC keyboard makes them (Ctrl-A 0x1E01, Ctrl-\ 0x2B1C).
constexpr int ControlCodes[32] = {
    0x0300, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,
    0x2308, 0x0F09, 0x240A, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,
    0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,
    0x2D18, 0x1519, 0x2C1A, 0x011B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,
};

// Alt with a printable character gives a code with no character byte. The digit row has its own
// scan codes, for example '3' gives (0x78 + 2) << 8 = 0x7A00, and shifted symbols share their base
// key's code. ch must lie in 0x20-0x7E for the table index.
int AltPrintable(int ch)
{
    if (ch >= '1' && ch <= '9')
        return (0x78 + ch - '1') << 8;
    switch (ch) {
    case '0': return 0x8100;
    case '-': case '_': return 0x8200;
    case '=': case '+': return 0x8300;
    default: return PrintableScan[ch - 0x20] << 8;
    }
}

// The xterm parameter minus one holds the modifier bits, and 10 is 2 | 8, so both the alt and the
// meta bit give MOD_ALT. For example 5 gives bits 4, which is Ctrl, and 0 or 1 give no modifiers.
int ModifiersFromParameter(int p)  // xterm: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta)
{
    if (p < 2)
        return 0;
    int bits = p - 1;
    return (bits & 1 ? MOD_SHIFT : 0) | (bits & 10 ? MOD_ALT : 0) | (bits & 4 ? MOD_CTRL : 0);
}

// Maps an ncurses key constant to a named key, plus the modifiers that the constant itself
// implies, such as Shift for KEY_SLEFT.
struct CursesRow {
    int cursesKey;
    NamedKey key;
    int modifiers;
};

constexpr CursesRow CursesKeys[] = {
    {KEY_UP, NK_UP, 0},          {KEY_DOWN, NK_DOWN, 0},        {KEY_LEFT, NK_LEFT, 0},
    {KEY_RIGHT, NK_RIGHT, 0},    {KEY_HOME, NK_HOME, 0},        {KEY_END, NK_END, 0},
    {KEY_PPAGE, NK_PGUP, 0},     {KEY_NPAGE, NK_PGDN, 0},       {KEY_IC, NK_INS, 0},
    {KEY_DC, NK_DEL, 0},         {KEY_BACKSPACE, NK_BACKSPACE, 0}, {KEY_ENTER, NK_ENTER, 0},
    {KEY_BTAB, NK_TAB, MOD_SHIFT}, {KEY_FIND, NK_HOME, 0},      {KEY_SELECT, NK_END, 0},
    {KEY_A1, NK_HOME, 0},        {KEY_A3, NK_PGUP, 0},          {KEY_B2, NK_CENTER, 0},
    {KEY_C1, NK_END, 0},         {KEY_C3, NK_PGDN, 0},          {KEY_SR, NK_UP, MOD_SHIFT},
    {KEY_SF, NK_DOWN, MOD_SHIFT}, {KEY_SLEFT, NK_LEFT, MOD_SHIFT}, {KEY_SRIGHT, NK_RIGHT, MOD_SHIFT},
    {KEY_SHOME, NK_HOME, MOD_SHIFT}, {KEY_SEND, NK_END, MOD_SHIFT}, {KEY_SPREVIOUS, NK_PGUP, MOD_SHIFT},
    {KEY_SNEXT, NK_PGDN, MOD_SHIFT}, {KEY_SIC, NK_INS, MOD_SHIFT}, {KEY_SDC, NK_DEL, MOD_SHIFT},
};

// An ncurses extended key name prefix, such as kUP in "kUP5", and the named key it stands for.
struct ExtendedName {
    const char *prefix;
    NamedKey key;
};

constexpr ExtendedName ExtendedNames[] = {
    {"kUP", NK_UP},   {"kDN", NK_DOWN}, {"kLFT", NK_LEFT}, {"kRIT", NK_RIGHT}, {"kHOM", NK_HOME},
    {"kEND", NK_END}, {"kPRV", NK_PGUP}, {"kNXT", NK_PGDN}, {"kIC", NK_INS},   {"kDC", NK_DEL},
};

// Keys of CSI n ~ (vt220 and xterm).
NamedKey TildeKey(int n)
{
    switch (n) {
    case 1: case 7: return NK_HOME;
    case 2: return NK_INS;
    case 3: return NK_DEL;
    case 4: case 8: return NK_END;
    case 5: return NK_PGUP;
    case 6: return NK_PGDN;
    case 11: return NK_F1;
    case 12: return NK_F2;
    case 13: return NK_F3;
    case 14: return NK_F4;
    case 15: return NK_F5;
    case 17: return NK_F6;
    case 18: return NK_F7;
    case 19: return NK_F8;
    case 20: return NK_F9;
    case 21: return NK_F10;
    case 23: return NK_F11;
    case 24: return NK_F12;
    default: return NK_NONE;
    }
}

// Keys of a letter final, after CSI or SS3.
NamedKey LetterKey(char final)
{
    switch (final) {
    case 'A': return NK_UP;
    case 'B': return NK_DOWN;
    case 'C': return NK_RIGHT;
    case 'D': return NK_LEFT;
    case 'E': return NK_CENTER;
    case 'H': return NK_HOME;
    case 'F': return NK_END;
    case 'P': return NK_F1;
    case 'Q': return NK_F2;
    case 'R': return NK_F3;
    case 'S': return NK_F4;
    default: return NK_NONE;
    }
}

// Application keypad keys after SS3.
NamedKey KeypadKey(char final)
{
    switch (final) {
    case 'M': return NK_ENTER;
    case 'j': return NK_KP_STAR;
    case 'k': return NK_KP_PLUS;
    case 'm': return NK_KP_MINUS;
    case 'n': return NK_KP_DOT;
    case 'o': return NK_KP_SLASH;
    case 'X': return NK_NONE;
    default:
        if (final >= 'p' && final <= 'y')
            return NamedKey(NK_KP_0 + (final - 'p'));
        return NK_NONE;
    }
}

// A code of 0 means the sequence was understood but has no PC code, so its bytes are still
// consumed as ignored.
KeyBytes Complete(size_t length, int code)
{
    if (code == 0)
        return {KEYS_IGNORED, length, 0};
    return {KEYS_COMPLETE, length, code};
}

// CSI u and xterm's modifyOtherKeys report a character with its modifiers.
int ModifiedCharacter(int ch, int modifiers)
{
    // The four keys with named rows keep their modifiers through NamedKeyCode, for example 9 with
    // Shift gives 0x0F00.
    switch (ch) {
    case 9: return NamedKeyCode(NK_TAB, modifiers);
    case 13: return NamedKeyCode(NK_ENTER, modifiers);
    case 27: return NamedKeyCode(NK_ESC, modifiers);
    case 127: return NamedKeyCode(NK_BACKSPACE, modifiers);
    default: break;
    }
    if (ch < 0x20 || ch > 0x7E)
        return 0;
    // Alt is checked before Ctrl, so Ctrl+Alt with a character gives the Alt code.
    if (modifiers & MOD_ALT)
        return CharKeyCode(ch, MOD_ALT);
    if (modifiers & MOD_CTRL) {
        // The '@'-'_' range maps onto the 32 control codes, for example 'A' (0x41) gives index 1,
        // which is 0x1E01, and lower-case letters give the same codes. Space and '2' give Ctrl-@,
        // whose code is 0x0300 with no character.
        if (ch >= '@' && ch <= '_')
            return ControlCodes[ch - '@'];
        if (ch >= 'a' && ch <= 'z')
            return ControlCodes[ch - 'a' + 1];
        if (ch == ' ' || ch == '2')
            return ControlCodes[0];
        return 0;
    }
    return CharKeyCode(ch, 0);
}

// ESC [ parameters intermediates final. start is the index after the '['.
KeyBytes DecodeCsi(std::string_view b, bool final)
{
    // Index 2 is the first byte after ESC [.
    size_t i = 2;
    if (i < b.size() && b[i] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (i + 1 >= b.size())
            return final ? KeyBytes{KEYS_IGNORED, b.size(), 0} : KeyBytes{KEYS_PARTIAL, 0, 0};
        char f = b[i + 1];
        if (f >= 'A' && f <= 'E')
            return Complete(4, NamedKeyCode(NamedKey(NK_F1 + (f - 'A')), 0));
        return {KEYS_IGNORED, 4, 0};
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool private_ = false;
    // Up to four numeric parameters are kept, and later ones are dropped. A value stops growing
    // once it reaches 100000, so it cannot overflow. An empty leading parameter counts, so "; 5"
    // gives count 2 with params[0] 0.
    for (; i < b.size(); ++i) {
        unsigned char c = b[i];
        if (c >= '0' && c <= '9') {
            if (count == 0)
                count = 1;
            if (count <= 4 && params[count - 1] < 100000)
                params[count - 1] = params[count - 1] * 10 + (c - '0');
        } else if (c == ';') {
            count = (count == 0 ? 1 : count) + 1;
        } else if (c >= 0x3C && c <= 0x3F) {
            private_ = true;
        } else if (c >= 0x20 && c <= 0x2F && c != '$') {  // rxvt ends Shift keys with '$'
            continue;
        } else {
            break;
        }
    }
    // A sequence without its final byte waits for more input. Once the input is final, all of the
    // buffered bytes are dropped.
    if (i >= b.size())
        return final ? KeyBytes{KEYS_IGNORED, b.size(), 0} : KeyBytes{KEYS_PARTIAL, 0, 0};
    unsigned char f = b[i];
    size_t length = i + 1;
    if ((f < 0x40 && f != '$') || f > 0x7E || private_)
        return {KEYS_IGNORED, length, 0};
    // The second parameter carries the xterm modifiers. For example ESC [ 1 ; 5 A gives Ctrl, so
    // Up becomes 0x8D00, and ESC [ 5 ; 3 ~ gives Alt-PgUp 0x9900.
    int modifiers = ModifiersFromParameter(params[1]);
    switch (f) {
    case '~':
        // For example ESC [ 27 ; 5 ; 97 ~ is Ctrl-a, 0x1E01.
        if (params[0] == 27 && count >= 3)  // modifyOtherKeys: 27 ; mods ; char ~
            return Complete(length, ModifiedCharacter(params[2], modifiers));
        return Complete(length, NamedKeyCode(TildeKey(params[0]), modifiers));
    case '^':  // rxvt: Ctrl
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Ctrl+Shift
        // rxvt reports the modifiers in the final byte rather than in a parameter, so any
        // parameter modifiers are replaced.
        modifiers = f == '^' ? MOD_CTRL : f == '$' ? MOD_SHIFT : MOD_CTRL | MOD_SHIFT;
        return Complete(length, NamedKeyCode(TildeKey(params[0]), modifiers));
    case 'Z':
        return Complete(length, NamedKeyCode(NK_TAB, MOD_SHIFT | modifiers));
    case 'u':
        return Complete(length, ModifiedCharacter(params[0], modifiers));
    default:
        // Letter finals accept only a first parameter of 1 once modifiers follow, as in ESC [ 1 ;
        // 2 C. Other numbers with a letter are not keys.
        if (count >= 2 && params[0] != 1)
            return {KEYS_IGNORED, length, 0};
        return Complete(length, NamedKeyCode(LetterKey(char(f)), modifiers));
    }
}

// ESC O [digits] final.
KeyBytes DecodeSs3(std::string_view b, bool final)
{
    // An optional number between ESC O and the final carries the modifiers, as in ESC O 5 P for
    // Ctrl-F1.
    size_t i = 2;
    int parameter = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9')
        parameter = parameter * 10 + (b[i++] - '0');
    if (i >= b.size()) {
        if (!final)
            return {KEYS_PARTIAL, 0, 0};
        if (b.size() == 2)  // ESC O alone was Alt-Shift-O
            return {KEYS_COMPLETE, 2, CharKeyCode('O', MOD_ALT)};
        return {KEYS_IGNORED, b.size(), 0};
    }
    char f = b[i];
    int modifiers = ModifiersFromParameter(parameter);
    // The cursor and F1-F4 letters are tried first, then the application keypad letters. Any other
    // final completes with code 0 and is ignored.
    NamedKey key = LetterKey(f);
    if (key == NK_NONE)
        key = KeypadKey(f);
    return Complete(i + 1, NamedKeyCode(key, modifiers));
}

}  // namespace

int NamedKeyCode(NamedKey key, int modifiers)
{
    // NK_NONE and out-of-range values give 0, which callers treat as no key.
    if (key <= NK_NONE || key >= NK_COUNT)
        return 0;
    const NamedRow &row = NamedKeys[key];
    // Alt takes precedence over Ctrl, and Ctrl over Shift. A zero column falls back to the plain
    // code, so Shift-F1 is 0x5400 but Shift-Up stays 0x4800.
    if (modifiers & MOD_ALT)
        return row.alt ? row.alt : row.plain;
    if ((modifiers & MOD_CTRL) && row.ctrl)
        return row.ctrl;
    if ((modifiers & MOD_SHIFT) && row.shift)
        return row.shift;
    return row.plain;
}

int CharKeyCode(int ch, int modifiers)
{
    // Values above 0xFF give 0. Non-ASCII bytes up to 0xFF pass through as a bare character with
    // no scan code.
    if (ch < 0 || ch > 0xFF)
        return 0;
    // Alt with Backspace, Tab, Enter or Esc uses the named rows, for example Alt-Enter gives
    // 0x1C00. Alt with other control or non-ASCII characters falls through to the plain codes
    // below.
    if (modifiers & MOD_ALT) {
        switch (ch) {
        case 0x08:
        case 0x7F: return NamedKeyCode(NK_BACKSPACE, MOD_ALT);
        case 0x09: return NamedKeyCode(NK_TAB, MOD_ALT);
        case 0x0D: return NamedKeyCode(NK_ENTER, MOD_ALT);
        case 0x1B: return NamedKeyCode(NK_ESC, MOD_ALT);
        default: break;
        }
        if (ch >= 0x20 && ch <= 0x7E)
            return AltPrintable(ch);
        // Alt with a control or non-ASCII character has no code of its own.
    }
    if (ch < 0x20)
        return ControlCodes[ch];
    if (ch == 0x7F)
        return NamedKeyCode(NK_BACKSPACE, 0);
    // For example 'a' gives 0x1E << 8 | 0x61 = 0x1E61.
    if (ch < 0x7F)
        return PrintableScan[ch - 0x20] << 8 | ch;
    return ch;  // code page characters beyond ASCII have no key of their own
}

int CursesKeyCode(int cursesKey)
{
    if (cursesKey >= KEY_F(1) && cursesKey <= KEY_F(63)) {
        // xterm's numbering: F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt,
        // F61-F63 Alt+Shift.
        static constexpr int Banks[] = {0, MOD_SHIFT, MOD_CTRL, MOD_CTRL | MOD_SHIFT, MOD_ALT,
                                        MOD_ALT | MOD_SHIFT};
        // ncurses numbers up to 63 function keys. Each bank of 12 maps to F1-F12 with one modifier
        // set, for example KEY_F(26) gives n 25, which is F2 with Ctrl, 0x5F00.
        int n = cursesKey - KEY_F(1);
        return NamedKeyCode(NamedKey(NK_F1 + n % 12), Banks[n / 12]);
    }
    // A constant that is neither a function key nor in CursesKeys gives 0.
    for (const CursesRow &row : CursesKeys)
        if (row.cursesKey == cursesKey)
            return NamedKeyCode(row.key, row.modifiers);
    return 0;
}

int CursesNamedKeyCode(const char *name)
{
    if (!name)
        return 0;
    for (const ExtendedName &e : ExtendedNames) {
        size_t n = std::strlen(e.prefix);
        // Only the bare name or the name with one digit 2-9 after it matches. The digit is the
        // xterm modifier parameter, so "kRIT3" gives Alt-Right 0x9D00.
        if (std::strncmp(name, e.prefix, n) != 0)
            continue;
        const char *rest = name + n;
        if (*rest == '\0')
            return NamedKeyCode(e.key, 0);
        if (rest[0] >= '2' && rest[0] <= '9' && rest[1] == '\0')
            return NamedKeyCode(e.key, ModifiersFromParameter(rest[0] - '0'));
    }
    return 0;
}

KeyBytes DecodeKeyBytes(std::string_view b, bool final)
{
    if (b.empty())
        return {KEYS_PARTIAL, 0, 0};
    unsigned char c = b[0];
    // A byte that is not ESC always completes on its own. Bytes of 0x80 and above give code 0, so
    // they are ignored one at a time.
    if (c != 0x1B)
        return Complete(1, c < 0x80 ? CharKeyCode(c, 0) : 0);
    // A lone ESC waits, since it may start a sequence. Once the input is final it is the Esc key,
    // 0x011B.
    if (b.size() == 1)
        return final ? KeyBytes{KEYS_COMPLETE, 1, NamedKeyCode(NK_ESC, 0)} : KeyBytes{KEYS_PARTIAL, 0, 0};
    unsigned char next = b[1];
    if (next == '[') {
        if (b.size() == 2 && final)  // ESC [ alone was Alt-[
            return {KEYS_COMPLETE, 2, CharKeyCode('[', MOD_ALT)};
        return DecodeCsi(b, final);
    }
    if (next == 'O')
        return DecodeSs3(b, final);
    if (next == 0x1B) {
        // ESC before a whole sequence is Alt held with that key; two bare ESCs are two Escs.
        if (b.size() == 2)
            return final ? KeyBytes{KEYS_COMPLETE, 1, NamedKeyCode(NK_ESC, 0)} : KeyBytes{KEYS_PARTIAL, 0, 0};
        // When the second ESC does not start a CSI or SS3 sequence, only the first is taken as
        // Esc, and the second is decoded on the next call.
        if (b[2] != '[' && b[2] != 'O')
            return {KEYS_COMPLETE, 1, NamedKeyCode(NK_ESC, 0)};
        // For example ESC ESC [ A decodes the inner Up, 0x4800, and returns Alt-Up 0x9800 with
        // length 4.
        KeyBytes inner = DecodeKeyBytes(b.substr(1), final);
        if (inner.status == KEYS_COMPLETE)
            return {KEYS_COMPLETE, inner.length + 1, WithAlt(inner.code)};
        if (inner.status == KEYS_IGNORED)
            return {KEYS_IGNORED, inner.length + 1, 0};
        return inner;
    }
    if (next >= 0x80)  // ESC before a non-ASCII byte: the ESC stands alone
        return {KEYS_COMPLETE, 1, NamedKeyCode(NK_ESC, 0)};
    // ESC followed by an ASCII byte is Alt with that key, for example ESC a gives 0x1E00.
    return Complete(2, CharKeyCode(next, MOD_ALT));
}

int WithAlt(int code)
{
    // A code with both a scan code and a character, other than 0xE0, first looks for a named row
    // that has an Alt column, for example Enter 0x1C0D gives 0x1C00. Otherwise it uses the Alt
    // form of its character, as 0x1E61 gives 0x1E00, and else stays unchanged.
    int ch = code & 0xFF;
    if (ch != 0 && ch != 0xE0 && (code >> 8) != 0) {
        // Keys that bring a character: the typed key with Alt.
        for (const NamedRow &row : NamedKeys)
            if (row.key != NK_NONE && (row.plain == code || row.shift == code || row.ctrl == code) && row.alt)
                return row.alt;
        return CharKeyCode(ch, MOD_ALT) ? CharKeyCode(ch, MOD_ALT) : code;
    }
    // Codes without a character byte, or with 0xE0 in it, are matched against the named rows, for
    // example Up 0x4800 gives 0x9800. A code that matches no row, or a row without an Alt code, is
    // returned unchanged.
    for (const NamedRow &row : NamedKeys)
        if (row.key != NK_NONE && (row.plain == code || row.shift == code || row.ctrl == code))
            return row.alt ? row.alt : code;
    return code;
}
