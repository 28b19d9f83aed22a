// The ANSI emulation: control characters, a small escape-sequence collector and a dispatcher on
// the final character of ESC [ sequences. The engine runs on a state of its own per emulation
// so that Quorix, which differs only in two colour rules, can drive a second copy.
#pragma once
#include <cstdint>

#include "emulation/emulation.h"

enum : int { ANSI_SEQUENCE_BYTES = 30 };

struct AnsiState {
    int inSequence = 0;
    int index = 0;                       // where the character being collected goes
    char sequence[ANSI_SEQUENCE_BYTES] = {};  // from the ESC, zero-terminated
    int overlong = 0;                    // ran out of room: swallow up to the end, then drop
    int savedCol = 0, savedLine = 0;
    int wrap = 0;
    int foreground = 7, background = 0;
    int bold = 0, blink = 0;
};

// Where the emulations differ: what ESC [ 0 m and ESC [ 4 m mean.
struct AnsiColourRules {
    int resetToConfigured;   // 1: the configured terminal colours; 0: resetFg on resetBg
    int resetFg, resetBg;
    int underlineFg;
};

extern AnsiState AnsiEmu;
extern const AnsiColourRules AnsiColours;
extern const EmulationOperations AnsiEmulation;

int AnsiEngineReceive(AnsiState &state, const AnsiColourRules &rules, int raw, int t);
int AnsiStartState(AnsiState &state);   // wrap mirror on, wrap on for screen and recorder

int AnsiReceiveChar(int raw, int translated);
int AnsiStart();
void RecordedBackspace();   // TTY backspace, then the recorder steps back over a blank
