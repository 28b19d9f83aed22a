// Rows for the Quorix and VT-100 emulations until their own code exists.
//
// Quorix shows its screen exactly like ANSI with its own state and two colour rules, so its
// display side is complete here; its remote keyboard mode (MapKey, Alt-minus) is not built yet
// and every key goes on unchanged.
//
// VT-100 is not built yet: its row runs the ANSI emulation (whose colour state VT-100 shares)
// so a host that gets VT-100 still shows cursor moves and colours; "VT100.EMU", the setup
// screen, key mapping, regions, character sets and replies are missing.
#pragma once
#include "emulation/ansi.h"

extern AnsiState QuorixEmu;
extern const AnsiColourRules QuorixColours;
extern const EmulationOperations QuorixEmulation;
extern const EmulationOperations Vt100Emulation;
