// The one place where the program's subsystems are joined.
#pragma once

// Points every hook through which a lower layer calls up into a higher one at the program's
// own callee, fills the receive thread's hook chain, and puts the script folder back as the
// session's script runner. main calls it once before anything runs; ResetProgramState calls
// it before every test, so that whatever one test put into a hook is gone for the next.
void WireProgram();

// Puts the program's globals back as a fresh start has them, each folder through its own
// reset (the default configuration, no macros, open gates, fresh emulations, the real line
// back end ...), then wires the program. Every test fixture calls it before each test; the
// console, the open port and the terminal screen are the fixture's own to set up.
void ResetProgramState();
