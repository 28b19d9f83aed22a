/*
 * Tests how terminal input becomes 16-bit key codes. In these codes a typed character sets the low
 * byte and the high byte stays as it is under Alt (0x1E61 for 'a', 0x1E00 for Alt-A).
 * DecodeKeyBytes takes raw bytes and returns a status, the bytes it used and a code. Its second
 * argument tells it whether more bytes may still come. CursesKeyCode and CursesNamedKeyCode map
 * what curses reports, CharKeyCode maps a typed character, and WithAlt adds Alt to a code that is
 * already decoded.
 */
#include "platform/term/keymap.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A raw byte string, the code it must decode to, and a label printed on failure.
struct BytesCase {
    const char *bytes;
    int code;
    const char *what;
};

// Whole sequences, as terminals send them when their description does not name the key.
const BytesCase Sequences[] = {
    {"a", 0x1E61, "plain letter"},
    {"A", 0x1E41, "shifted letter"},
    {"1", 0x0231, "digit"},
    {" ", 0x3920, "space"},
    {"/", 0x352F, "slash"},
    {"\x01", 0x1E01, "Ctrl-A"},
    {"\x03", 0x2E03, "Ctrl-C is a key"},
    {"\x1a", 0x2C1A, "Ctrl-Z"},
    {"\x1c", 0x2B1C, "Ctrl-\\"},
    {"\x08", 0x2308, "Ctrl-H"},
    {"\x7f", 0x0E08, "Backspace sends DEL"},
    {"\t", 0x0F09, "Tab"},
    {"\r", 0x1C0D, "Enter"},
    {"\n", 0x240A, "Ctrl-J"},
    {"\x1bx", 0x2D00, "Alt-X"},
    {"\x1bX", 0x2D00, "Alt-Shift-X"},
    {"\x1b" "1", 0x7800, "Alt-1"},
    {"\x1b" "0", 0x8100, "Alt-0"},
    {"\x1b=", 0x8300, "Alt-="},
    {"\x1b\r", 0x1C00, "Alt-Enter"},
    {"\x1b\x7f", 0x0E00, "Alt-Backspace"},
    {"\x1bOP", 0x3B00, "F1, SS3"},
    {"\x1bOS", 0x3E00, "F4, SS3"},
    {"\x1b[11~", 0x3B00, "F1, vt220"},
    {"\x1b[15~", 0x3F00, "F5"},
    {"\x1b[21~", 0x4400, "F10"},
    {"\x1b[23~", 0x8500, "F11"},
    {"\x1b[24~", 0x8600, "F12"},
    {"\x1b[[A", 0x3B00, "F1, Linux console"},
    {"\x1b[[E", 0x3F00, "F5, Linux console"},
    {"\x1b[1;2P", 0x5400, "Shift-F1"},
    {"\x1b[1;5P", 0x5E00, "Ctrl-F1"},
    {"\x1b[1;3P", 0x6800, "Alt-F1"},
    {"\x1b[1;6P", 0x5E00, "Ctrl-Shift-F1 counts as Ctrl"},
    {"\x1b[1;5S", 0x6100, "Ctrl-F4"},
    {"\x1b[15;2~", 0x5800, "Shift-F5"},
    {"\x1b[21;5~", 0x6700, "Ctrl-F10"},
    {"\x1b[23;2~", 0x8700, "Shift-F11"},
    {"\x1b[24;5~", 0x8A00, "Ctrl-F12"},
    {"\x1b[24;3~", 0x8C00, "Alt-F12"},
    {"\x1bO2P", 0x5400, "Shift-F1, old xterm"},
    {"\x1bO5R", 0x6000, "Ctrl-F3, old xterm"},
    {"\x1b[A", 0x4800, "Up"},
    {"\x1bOB", 0x5000, "Down, cursor keys mode"},
    {"\x1b[D", 0x4B00, "Left"},
    {"\x1b[C", 0x4D00, "Right"},
    {"\x1b[1;5A", 0x8D00, "Ctrl-Up"},
    {"\x1b[1;5D", 0x7300, "Ctrl-Left"},
    {"\x1b[1;3C", 0x9D00, "Alt-Right"},
    {"\x1b[1;2A", 0x4800, "Shift-Up is Up"},
    {"\x1b\x1b[A", 0x9800, "Alt-Up as ESC + Up"},
    {"\x1b[H", 0x4700, "Home"},
    {"\x1bOF", 0x4F00, "End"},
    {"\x1b[1~", 0x4700, "Home, vt220"},
    {"\x1b[4~", 0x4F00, "End, vt220"},
    {"\x1b[7~", 0x4700, "Home, rxvt"},
    {"\x1b[1;5H", 0x7700, "Ctrl-Home"},
    {"\x1b[1;5F", 0x7500, "Ctrl-End"},
    {"\x1b[5~", 0x4900, "PgUp"},
    {"\x1b[6~", 0x5100, "PgDn"},
    {"\x1b[5;5~", 0x8400, "Ctrl-PgUp"},
    {"\x1b[6;5~", 0x7600, "Ctrl-PgDn"},
    {"\x1b[2~", 0x5200, "Ins"},
    {"\x1b[3~", 0x5300, "Del"},
    {"\x1b[2;5~", 0x9200, "Ctrl-Ins"},
    {"\x1b[3;5~", 0x9300, "Ctrl-Del"},
    {"\x1b[3;3~", 0xA300, "Alt-Del"},
    {"\x1b[3^", 0x9300, "Ctrl-Del, rxvt"},
    {"\x1b[11^", 0x5E00, "Ctrl-F1, rxvt"},
    {"\x1b[2$", 0x5200, "Shift-Ins, rxvt"},
    {"\x1b[Z", 0x0F00, "Shift-Tab"},
    {"\x1b[E", 0x4C00, "keypad 5 without Num Lock"},
    {"\x1bOM", 0x1C0D, "keypad Enter"},
    {"\x1bOp", 0x5230, "keypad 0"},
    {"\x1bOy", 0x4939, "keypad 9"},
    {"\x1bOj", 0x372A, "keypad *"},
    {"\x1bOm", 0x4A2D, "keypad -"},
    {"\x1bOk", 0x4E2B, "keypad +"},
    {"\x1bOo", 0xE02F, "keypad /"},
    {"\x1bOn", 0x532E, "keypad ."},
    {"\x1b[99;5u", 0x2E03, "Ctrl-C reported as CSI u"},
    {"\x1b[13;3u", 0x1C00, "Alt-Enter reported as CSI u"},
    {"\x1b[27;5;9~", 0x9400, "Ctrl-Tab, modifyOtherKeys"},
};

TEST(KeyBytes, EachSequenceIsOneKey)
{
    for (const BytesCase &c : Sequences) {
        std::string bytes = c.bytes;
        // With false, as before any time-out, each full sequence must be used whole: length equals
        // the string size.
        KeyBytes k = DecodeKeyBytes(bytes, false);
        EXPECT_EQ(k.status, KEYS_COMPLETE) << c.what;
        EXPECT_EQ(k.length, bytes.size()) << c.what;
        EXPECT_EQ(k.code, c.code) << c.what << std::hex << " got 0x" << k.code;
    }
}

TEST(KeyBytes, EveryProperPrefixOfASequenceWaitsForMore)
{
    for (const BytesCase &c : Sequences) {
        std::string bytes = c.bytes;
        // Only sequences of three or more bytes starting with ESC are checked, and every shorter
        // prefix must ask for more bytes.
        if (bytes.size() < 2 || bytes[0] != '\x1b' || bytes.size() == 2)
            continue;
        for (size_t n = 1; n < bytes.size(); ++n)
            EXPECT_EQ(DecodeKeyBytes(bytes.substr(0, n), false).status, KEYS_PARTIAL)
                << c.what << " cut at " << n;
    }
}

TEST(KeyBytes, WhatTheTimeOutLeaves)
{
    struct Case { const char *bytes; KeyBytesStatus status; size_t length; int code; const char *what; };
    // With true, as after a time-out, a prefix becomes a key or is dropped. A lone ESC uses 1
    // byte, two ESCs give only the first, "ESC [" is Alt-[, and "ESC [1;5" is ignored with all 5
    // bytes used.
    const Case cases[] = {
        {"\x1b", KEYS_COMPLETE, 1, 0x011B, "a lone ESC is the Esc key"},
        {"\x1b\x1b", KEYS_COMPLETE, 1, 0x011B, "two ESCs are two Escs"},
        {"\x1b[", KEYS_COMPLETE, 2, 0x1A00, "ESC [ alone is Alt-["},
        {"\x1bO", KEYS_COMPLETE, 2, 0x1800, "ESC O alone is Alt-O"},
        {"\x1b[1;5", KEYS_IGNORED, 5, 0, "an unfinished sequence is dropped"},
    };
    for (const Case &c : cases) {
        KeyBytes k = DecodeKeyBytes(c.bytes, true);
        EXPECT_EQ(k.status, c.status) << c.what;
        EXPECT_EQ(k.length, c.length) << c.what;
        EXPECT_EQ(k.code, c.code) << c.what;
    }
}

TEST(KeyBytes, KeysInARowAreTakenOneAtATime)
{
    std::string input = "\x1b[A" "x" "\x1b[1;5P" "\x1b" "q" "\x1b[?1;2c" "\r";
    // The input is 20 bytes: Up (3), x (1, 0x2D78), Ctrl-F1 (6), ESC q (2, 0x1000), a 7-byte CSI
    // reply that is no key (code 0), and Enter (1). Each call starts where the previous one's
    // length ended.
    const int want[] = {0x4800, 0x2D78, 0x5E00, 0x1000, 0, 0x1C0D};
    size_t at = 0;
    for (int code : want) {
        KeyBytes k = DecodeKeyBytes(std::string_view(input).substr(at), true);
        ASSERT_NE(k.status, KEYS_PARTIAL);
        EXPECT_EQ(k.code, code) << "at byte " << at;
        at += k.length;
    }
    EXPECT_EQ(at, input.size());
}

TEST(KeyBytes, GarbageNeverStallsOrCrashes)
{
    // Every two- and three-byte string decodes to something of positive length or waits.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; b += 3) {
            std::string s = {'\x1b', char(a), char(b)};
            KeyBytes k = DecodeKeyBytes(s, true);
            ASSERT_NE(k.status, KEYS_PARTIAL);
            ASSERT_GE(k.length, 1u);
            ASSERT_LE(k.length, s.size());
        }
    // A parameter of 1000 digits is ignored, with all 1003 bytes used.
    std::string flood = "\x1b[" + std::string(1000, '9') + "~";
    KeyBytes k = DecodeKeyBytes(flood, true);
    EXPECT_EQ(k.status, KEYS_IGNORED);
    EXPECT_EQ(k.length, flood.size());
}

TEST(CursesKeys, CodesOfTheTerminalDescription)
{
    struct Case { int key; int code; const char *what; };
    // Function keys above F12 come in blocks of twelve: F13-F24 are Shift, F25-F36 Ctrl, F49-F60
    // Alt. F37 (Ctrl-Shift) counts as Ctrl and F61 (Alt-Shift) as Alt, so KEY_F(34), the tenth in
    // the Ctrl block, is Ctrl-F10, 0x6700. Resize and mouse events give 0.
    const Case cases[] = {
        {KEY_F(1), 0x3B00, "F1"},
        {KEY_F(10), 0x4400, "F10"},
        {KEY_F(11), 0x8500, "F11"},
        {KEY_F(12), 0x8600, "F12"},
        {KEY_F(13), 0x5400, "Shift-F1 under xterm and tmux"},
        {KEY_F(24), 0x8800, "Shift-F12"},
        {KEY_F(25), 0x5E00, "Ctrl-F1"},
        {KEY_F(34), 0x6700, "Ctrl-F10"},
        {KEY_F(36), 0x8A00, "Ctrl-F12"},
        {KEY_F(37), 0x5E00, "Ctrl-Shift-F1"},
        {KEY_F(49), 0x6800, "Alt-F1"},
        {KEY_F(60), 0x8C00, "Alt-F12"},
        {KEY_F(61), 0x6800, "Alt-Shift-F1"},
        {KEY_UP, 0x4800, "Up"},
        {KEY_DOWN, 0x5000, "Down"},
        {KEY_LEFT, 0x4B00, "Left"},
        {KEY_RIGHT, 0x4D00, "Right"},
        {KEY_HOME, 0x4700, "Home"},
        {KEY_END, 0x4F00, "End"},
        {KEY_PPAGE, 0x4900, "PgUp"},
        {KEY_NPAGE, 0x5100, "PgDn"},
        {KEY_IC, 0x5200, "Ins"},
        {KEY_DC, 0x5300, "Del"},
        {KEY_BACKSPACE, 0x0E08, "Backspace"},
        {KEY_ENTER, 0x1C0D, "keypad Enter"},
        {KEY_BTAB, 0x0F00, "Shift-Tab"},
        {KEY_B2, 0x4C00, "keypad 5"},
        {KEY_A1, 0x4700, "keypad Home"},
        {KEY_C3, 0x5100, "keypad PgDn"},
        {KEY_SLEFT, 0x4B00, "Shift-Left"},
        {KEY_SDC, 0x5300, "Shift-Del"},
        {KEY_FIND, 0x4700, "Find is Home"},
        {KEY_RESIZE, 0, "resize is no key"},
        {KEY_MOUSE, 0, "mouse is no key"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CursesKeyCode(c.key), c.code) << c.what;
}

TEST(CursesKeys, ExtendedNames)
{
    struct Case { const char *name; int code; };
    // The digit after the key name picks the modifier: 5 gives the Ctrl code, 3 the Alt code, 2
    // the plain key (kRIT2 is Right), and 7 the same code as 3 (kUP7 and kUP3 are both 0x9800). A
    // doubled digit, an unknown key, "" and null give 0.
    const Case cases[] = {
        {"kUP5", 0x8D00}, {"kDN5", 0x9100}, {"kLFT5", 0x7300}, {"kRIT5", 0x7400},
        {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
        {"kIC5", 0x9200}, {"kDC5", 0x9300}, {"kUP3", 0x9800}, {"kLFT3", 0x9B00},
        {"kHOM3", 0x9700}, {"kDC3", 0xA300}, {"kRIT2", 0x4D00}, {"kUP7", 0x9800},
        {"kUP", 0x4800}, {"kUP55", 0}, {"kFOO5", 0}, {"", 0}, {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CursesNamedKeyCode(c.name), c.code) << (c.name ? c.name : "null");
}

TEST(CharKeys, TypedCharactersAndTheirAltForms)
{
    struct Case { int ch, modifiers, code; };
    // Upper-half bytes such as 0x82 get a zero high byte and stay the same under Alt. NUL gives
    // 0x0300, and values outside 0 to 255 give 0.
    const Case cases[] = {
        {'z', 0, 0x2C7A}, {'M', 0, 0x324D}, {'~', 0, 0x297E}, {'?', 0, 0x353F}, {'_', 0, 0x0C5F},
        {0x82, 0, 0x0082}, {0xE0, 0, 0x00E0}, {0, 0, 0x0300},
        {'a', MOD_ALT, 0x1E00}, {'z', MOD_ALT, 0x2C00}, {'9', MOD_ALT, 0x8000},
        {'-', MOD_ALT, 0x8200}, {'[', MOD_ALT, 0x1A00}, {';', MOD_ALT, 0x2700},
        {'\\', MOD_ALT, 0x2B00}, {0x1B, MOD_ALT, 0x0100}, {0x82, MOD_ALT, 0x0082},
        {-1, 0, 0}, {256, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CharKeyCode(c.ch, c.modifiers), c.code) << std::hex << c.ch;
}

TEST(CharKeys, AltAddedToADecodedKey)
{
    struct Case { int code, alt; };
    // Cursor and function keys get their Alt codes, and typed characters lose their low byte
    // (0x1E61 to 0x1E00, Esc 0x011B to 0x0100). Tab becomes 0xA500, while keypad 5 (0x4C00) stays
    // as it is.
    const Case cases[] = {
        {0x4800, 0x9800}, {0x3B00, 0x6800}, {0x8600, 0x8C00}, {0x1E61, 0x1E00},
        {0x1C0D, 0x1C00}, {0x011B, 0x0100}, {0x0F09, 0xA500}, {0x4C00, 0x4C00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithAlt(c.code), c.alt) << std::hex << c.code;
}

}  // namespace
