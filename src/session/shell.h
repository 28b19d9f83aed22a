// The command shell: one command, or an interactive session, on the terminal the console hands
// over while the child runs.
#pragma once
#include <string>

#include "platform/process/child_on_terminal.h"

// COMSPEC when set and not empty, else SHELL, else /bin/sh.
std::string ShellProgram();

// Runs command with the shell ("-c"); the console is suspended around the child and fully
// restored afterwards, as are the current directory and the text window. 0 when the shell ran
// (its exit status in *exitStatus when given), -1 when it could not be started.
int RunShellCommand(const char *command, int *exitStatus = nullptr);

// The same, saying `before` on the handed-over terminal first and, after the child, `after`
// followed by a wait for a key there, before the console comes back.
int RunShellCommandAndPause(const char *command, const char *before, const char *after,
                            int *exitStatus = nullptr);

// The shell without arguments, for the user to work in until they leave it. 0 or -1.
// `before` is said on the handed-over terminal first.
int RunInteractiveShell(const char *before = nullptr);

// How text is shown and a key awaited on the handed-over terminal; tests replace them.
extern void (*ShellSay)(const char *text);
extern void (*ShellWaitKey)();

// The "Shell Error" window, closed by a key.
void ShowShellError();
