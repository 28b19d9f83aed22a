// Terminal keys to 16-bit key codes (scan code high byte, character low byte; extended keys
// have character 0). Keys arrive either as curses key codes, when the terminal description
// names the key, or as raw bytes (characters and escape sequences) when it does not.
#pragma once
#include <cstddef>
#include <string_view>

enum KeyModifier { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

enum NamedKey {
    NK_NONE,
    NK_F1, NK_F2, NK_F3, NK_F4, NK_F5, NK_F6, NK_F7, NK_F8, NK_F9, NK_F10, NK_F11, NK_F12,
    NK_UP, NK_DOWN, NK_LEFT, NK_RIGHT, NK_HOME, NK_END, NK_PGUP, NK_PGDN, NK_INS, NK_DEL,
    NK_CENTER,  // keypad 5 without Num Lock
    NK_ENTER, NK_ESC, NK_BACKSPACE, NK_TAB,
    NK_KP_SLASH, NK_KP_STAR, NK_KP_MINUS, NK_KP_PLUS, NK_KP_DOT,
    NK_KP_0, NK_KP_1, NK_KP_2, NK_KP_3, NK_KP_4, NK_KP_5, NK_KP_6, NK_KP_7, NK_KP_8, NK_KP_9,
    NK_COUNT
};

// Key code of a named key with Shift/Alt/Ctrl held (Alt wins over Ctrl, Ctrl over Shift).
int NamedKeyCode(NamedKey key, int modifiers);
// Key code of a typed CP437 character; with MOD_ALT the Alt combination (Alt-X 0x2D00).
// 0 when there is none.
int CharKeyCode(int ch, int modifiers);
// Key code of a curses key (KEY_F(25), KEY_DC, ...); 0 for keys that carry none.
int CursesKeyCode(int cursesKey);
// Key code of a curses key known by its terminfo extended name ("kUP5", "kDC3"); 0 if none.
int CursesNamedKeyCode(const char *name);

enum KeyBytesStatus { KEYS_COMPLETE, KEYS_PARTIAL, KEYS_IGNORED };
struct KeyBytes {
    KeyBytesStatus status;
    size_t length;  // bytes taken (KEYS_COMPLETE, KEYS_IGNORED)
    int code;       // KEYS_COMPLETE: the key code
};
// Decodes the key at the front of bytes (ASCII and escape sequences). KEYS_PARTIAL means the
// bytes so far begin a longer sequence; with final set no more bytes will come, so a lone ESC
// is the Esc key and an unfinished sequence is dropped.
KeyBytes DecodeKeyBytes(std::string_view bytes, bool final);
// Adds Alt to a key code that came after an ESC (Alt-Up sent as ESC + the Up sequence).
int WithAlt(int code);
