// What the engine takes from the session besides ConfigRecord.
#pragma once
#include <atomic>
#include <string>

// The program's working directory (WorkingDir): downloads land there when DownloadDir is
// empty. Set by whoever owns WorkingDir.
extern std::string XferWorkingDir;

// Set by the termination-signal handler while a transfer runs (receive: attention, cancel,
// "ERROR!"); set by the interrupt handler to break a sender's streaming (Ctrl-C).
extern std::atomic<int> XferTerminateRequested;
extern std::atomic<int> XferInterruptRequested;
