// The console backend on a real terminal, through ncursesw: the 80 x rows cell area at the
// top left, CP437 through Unicode, PC colours, cursor shapes, title, bell and PC key codes.
//
// Start-up:   ConsoleBackend &tty = NcursesBackend();
//             if (tty.Begin() != 0) { /* not a terminal: say so and stop */ }
//             std::atexit(ConsoleRestoreTerminal);
//             InstallConsoleCrashRestore();
//             ConsoleAttach(&tty);
// Around a child process: ConsoleSuspend(); run it; ConsoleResume();
// SIGTERM/SIGHUP handlers that end the program go through exit(), which restores the terminal.
#pragma once
#include "platform/term/console_backend.h"

// The one terminal of the process.
ConsoleBackend &NcursesBackend();
// Why Begin failed, for the message before the program stops ("" when it did not).
const char *ConsoleBeginProblem();

// Gives the terminal back (End); for atexit and the orderly shutdown. Does nothing when the
// terminal was never taken or is already given back.
void ConsoleRestoreTerminal();
// The same from a signal handler: only async-signal-safe calls (terminal modes and the reset
// strings prepared at Begin).
void ConsoleRestoreTerminalFromSignal();
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT restore the terminal, then end the program as
// they would have.
void InstallConsoleCrashRestore();
