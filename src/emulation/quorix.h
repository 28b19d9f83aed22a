// The Quorix remote-control emulation: the ANSI engine on a state of its own with two colour
// rules of its own, and a keyboard that can be switched (Alt-minus) to remote mode, where
// function, Alt and cursor keys go to the host as short escape sequences.
#pragma once
#include <array>

#include "emulation/ansi.h"

enum : int { QUORIX_REMOTE_KEYS = 88, QUORIX_TOGGLE_KEY = 0x8200 };

struct QuorixKey {
    int key;
    char sequence[5];
};

extern AnsiState QuorixEmu;
extern const AnsiColourRules QuorixColours;
extern const EmulationOperations QuorixEmulation;
extern int QuorixRemoteKeyboard;   // 0 local, 1 remote
extern const std::array<QuorixKey, QUORIX_REMOTE_KEYS> QuorixRemoteKeys;

int QuorixMapKey(int key);
