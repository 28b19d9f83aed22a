// The TTY emulation: control characters only, everything else is text.
#pragma once
#include "emulation/emulation.h"

extern const EmulationOperations TtyEmulation;

int TtyReceiveChar(int raw, int translated);
void TtyBackspace();   // blank the character left of the cursor; the recorder is not told
int NextTabStop(int column);  // first stop greater than column, 0 when there is none
