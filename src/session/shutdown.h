// The orderly end of the program: saves what the user changed, restores the terminal, exits.
#pragma once

// Does not return. A second caller (another thread, a signal) waits for the first to finish.
[[noreturn]] void ShutdownProgram();

// Called on every other way out (failed start, fatal signal): gives the terminal back.
void RestoreTerminal();
