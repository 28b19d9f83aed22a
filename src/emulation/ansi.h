// The ANSI emulation: control characters, and ESC [ sequences through the shared collector and a
// table of rows. The engine runs on a state of its own per emulation so that Quorix, which
// differs only in two colour rules, can drive a second copy.
#pragma once
#include <cstdint>

#include "emulation/emulation.h"
#include "emulation/sequence_parser.h"

enum : int { ANSI_SEQUENCE_BYTES = SEQUENCE_TEXT_BYTES };

struct AnsiState : SequenceCollector {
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
// One colour parameter by the rules; the attribute follows at once.
void AnsiApplyColour(AnsiState &state, const AnsiColourRules &rules, int p);
// Erase in display / in line, modes 0 (from the cursor), 1 (up to the cursor), 2 (all); the
// spaces take the current attribute and are not recorded; the cursor stays, except that
// mode 2 of erase in display ends the recorded line and clears the screen.
void AnsiEraseInDisplay(int mode);
void AnsiEraseInLine(int mode);
int AnsiStart();
void RecordedBackspace();   // TTY backspace, then the recorder steps back over a blank
