// The orderly end of the program: saves what the user changed, restores the terminal, exits.
#pragma once
#include <string>

// Does not return. A second caller (another thread, a signal) waits for the first to finish.
[[noreturn]] void ShutdownProgram();

// The same end when the program cannot go on: `why` is printed once the terminal is back and
// the exit status is `status`, whatever the saves gave.
[[noreturn]] void ShutdownProgram(int status, const std::string &why);

// The dialing directory could not be loaded and the user gave up at the name prompt: the end
// above with status -1 and the reason, nothing of the book saved.
[[noreturn]] void EndWithoutPhoneBook();

// Called on every other way out (failed start, fatal signal): gives the terminal back.
void RestoreTerminal();
