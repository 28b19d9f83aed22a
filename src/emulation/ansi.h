// The ANSI emulation: control characters, and ESC [ sequences through the shared collector and a
// table of rows. The engine runs on a state of its own per emulation so that Quorix, which
// differs only in two colour rules, can drive a second copy.
#pragma once
#include <cstdint>

#include "emulation/emulation.h"
#include "emulation/sequence_parser.h"

enum : int { ANSI_SEQUENCE_BYTES = SEQUENCE_TEXT_BYTES };

// What the BBS extensions are in the middle of: ANSI music after ESC [ M or ESC [ N, or the
// SAUCE record a file ends with after its 0x1A.
enum AnsiPending : int { ANSI_NOTHING = 0, ANSI_MUSIC_OR_DELETE, ANSI_MUSIC, ANSI_AFTER_EOF,
                         ANSI_IN_SAUCE };

struct AnsiState : SequenceCollector {
    int savedCol = 0, savedLine = 0;
    int wrap = 0;
    int foreground = 7, background = 0;
    int bold = 0, blink = 0;
    int iceColours = 0;              // ESC [ ? 33 h: the blink bit is a bright background
    int pending = ANSI_NOTHING;
    int pendingCount = 0;            // bytes taken into the pending state so far
    char pendingText[8] = {};        // after 0x1A: what may begin a SAUCE record
    int musicNotes = 0;
    int lastChar = -1;               // the last character drawn, which ESC [ n b repeats
};

// The user's choices for the BBS extensions: ANSI music played as beeps (0: kept silent) and
// iCE colours from the start (1) instead of only on the host's ESC [ ? 33 h.
extern int AnsiMusicSetting;
extern int AnsiIceColoursSetting;
// Reads the two settings from the environment (VR_ANSI_MUSIC=off, VR_ICE_COLOURS=on).
void AnsiReadSettings();

// Where the emulations differ: what ESC [ 0 m and ESC [ 4 m mean.
struct AnsiColourRules {
    int resetToConfigured;   // 1: the configured terminal colours; 0: resetFg on resetBg
    int resetFg, resetBg;
    int underlineFg;
    int bbsExtensions;       // 1: the sequences of today's BBS terminals (ANSI-BBS) too
};

extern AnsiState AnsiEmu;
extern const AnsiColourRules AnsiColours;
extern const EmulationOperations AnsiEmulation;

int AnsiEngineReceive(AnsiState &state, const AnsiColourRules &rules, int raw, int t);
int AnsiStartState(AnsiState &state);   // wrap mirror on, wrap on for screen and recorder

int AnsiReceiveChar(int raw, int translated);
// The plain text at the front of a run in one go (see EmulationOperations::ReceiveText).
size_t AnsiEngineReceiveText(AnsiState &state, const AnsiColourRules &rules, const uint8_t *raw, const uint8_t *t,
                             size_t n);
size_t AnsiReceiveText(const uint8_t *raw, const uint8_t *translated, size_t n);
// One colour parameter by the rules; the attribute follows at once.
void AnsiApplyColour(AnsiState &state, const AnsiColourRules &rules, int p);
// Erase in display / in line, modes 0 (from the cursor), 1 (up to the cursor), 2 (all); the
// spaces take the current attribute and are not recorded; the cursor stays, except that
// mode 2 of erase in display ends the recorded line and clears the screen.
void AnsiEraseInDisplay(int mode);
void AnsiEraseInLine(int mode);
int AnsiStart();
void RecordedBackspace();   // TTY backspace, then the recorder steps back over a blank
