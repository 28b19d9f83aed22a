// Running another program on the terminal the console hands over, and talking to that
// terminal while the console is suspended.
#pragma once
#include <string>

// Starts argv[0] (searched on PATH) with argv and waits for it. The child gets the default
// actions for SIGINT and SIGQUIT; the program ignores them meanwhile, so Ctrl-C in the child
// does not reach the session. Returns the exit status (128 + signal when the child was
// killed), or -1 when the program could not be started.
int RunChildProcess(const char *const argv[]);

// Text on the handed-over terminal (standard output when it is a terminal).
void TerminalSay(const char *text);
// Waits for one key on the handed-over terminal; returns at once when there is none.
void TerminalWaitKey();

// Single-quotes text for the shell, so a file name is never read as shell syntax.
std::string ShellQuote(const char *text);

// Writes into a pipe whose reader has gone fail with EPIPE on the calling thread instead of
// raising SIGPIPE (for threads that feed another program).
void BlockBrokenPipeSignalOnThisThread();
