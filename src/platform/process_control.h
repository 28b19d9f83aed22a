// How a server process of this program sets itself up and ends.
#pragma once

// The process ends (SIGTERM) when the one that started it ends. 0; 1 when that one is
// already gone; -1 when the system refused.
int EndWithParent();

// Moves the process into a group of its own, so that the terminal's Ctrl-C and Ctrl-\ meant
// for the program that started it (and shares its terminal) do not end it too.
void LeaveKeyboardSignalsToParent();

// Writes into a reader that went away fail with EPIPE instead of ending the process.
void IgnoreBrokenPipes();

// Files and sockets this process makes are for its user alone.
void MakeFilesPrivate();

// SIGTERM, SIGINT and SIGHUP no longer end the process at once: each becomes a byte on the
// returned descriptor (readable with poll), for the main loop to end in order. -1 on failure.
int CatchEndSignals();

// The signal waiting on that descriptor, or 0 when none is.
int TakeEndSignal(int fd);
