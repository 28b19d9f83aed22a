// Requests the signal handlers make of a running transfer.
#pragma once
#include <atomic>

// Set by the termination-signal handler while a transfer runs (receive: attention, cancel,
// "ERROR!"); set by the interrupt handler to break a sender's streaming (Ctrl-C).
extern std::atomic<int> XferTerminateRequested;
extern std::atomic<int> XferInterruptRequested;

// Nonzero while the engine runs a transfer: signals then go to the transfer, not the session.
extern std::atomic<int> XferRunning;
