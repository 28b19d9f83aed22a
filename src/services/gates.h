// The three gates through which code that owns the link or the screen for a while pauses the
// receive, status and keyboard threads, and the little global state of the session core.
#pragma once
#include <atomic>

#include "platform/sync.h"

extern EventSem ReceiveGate;
extern EventSem StatusGate;
extern EventSem KeyboardGate;

// The gates a hold sets, as a set of bits.
enum GateSet : unsigned { GATE_RECEIVE = 1, GATE_STATUS = 2, GATE_KEYBOARD = 4,
                          GATES_RECEIVE_AND_STATUS = GATE_RECEIVE | GATE_STATUS,
                          GATES_ALL = GATE_RECEIVE | GATE_STATUS | GATE_KEYBOARD };

// For its life, closes (or opens) the named gates, and puts each back as it found it. Holds
// nest: a script inside a command inside a macro, or a transfer a script starts, each find the
// gates closed and leave them closed. Closing ReceiveGate returns once the receive thread is
// parked outside the emulation and the receive queue.
class GateHold {
public:
    enum Action { Close, Open };
    explicit GateHold(unsigned gates, Action action = Close);
    ~GateHold();
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;

private:
    unsigned gates_;
    unsigned wasOpen_ = 0;
};

// Script that is to run next (at most 12 characters); empty when none is pending.
extern char PendingScript[13];

// Set by the main thread while a progress-window client is connected to the progress pipe.
extern std::atomic<int> PipeConnected;

// The gates open, no script pending, no working directory taken yet: as at start.
void ResetServicesState();

void NormalPriorities();
void TransferPriorities();
