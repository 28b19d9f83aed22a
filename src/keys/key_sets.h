// The five built-in key sets: for each programmable key, the macro text each set gives it.
#pragma once

enum : int {
    KEY_SET_VANTOREL = 0,
    KEY_SET_PROCOMM_PLUS = 1,
    KEY_SET_QMODEM = 2,
    KEY_SET_TELIX = 3,
    KEY_SET_BOYAN = 4,
    KeySetCount = 5,
    // The set a first start makes the macro file from.
    FirstStartKeySet = KEY_SET_PROCOMM_PLUS,
};

extern const char *const KeySetNames[KeySetCount];   // "Vantorel", "Procomm+", ...

// The text of `set` for the key, or "" when the set leaves the key undefined.
const char *KeySetText(int keyCode, int set);
