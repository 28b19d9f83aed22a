// The three gates through which code that owns the link or the screen for a while pauses the
// receive, status and keyboard threads, and the little global state of the session core.
#pragma once
#include <atomic>

#include "platform/sync.h"

extern EventSem ReceiveGate;
extern EventSem StatusGate;
extern EventSem KeyboardGate;

// Closes the receive and status gates for the life of the object (commands, scripts, dialer).
class HoldReceiveAndStatus {
public:
    HoldReceiveAndStatus() { ReceiveGate.Reset(); StatusGate.Reset(); }
    ~HoldReceiveAndStatus() { ReceiveGate.Post(); StatusGate.Post(); }
    HoldReceiveAndStatus(const HoldReceiveAndStatus &) = delete;
    HoldReceiveAndStatus &operator=(const HoldReceiveAndStatus &) = delete;
};

// Script that is to run next (at most 12 characters); empty when none is pending.
extern char PendingScript[13];

// Set by the main thread while a progress-window client is connected to the progress pipe.
extern std::atomic<int> PipeConnected;

void NormalPriorities();
void TransferPriorities();
