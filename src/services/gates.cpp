/*
 * Implements GateHold over the three gate semaphores. The constructor walks Gates in the order
 * keyboard, status, receive; for each chosen gate it notes in wasOpen_ whether the gate was
 * posted, then posts or resets it. The destructor walks the gates in reverse and restores each
 * from wasOpen_. A nested hold that closes an already closed gate therefore records it as closed
 * and leaves it closed.
 */
#include "services/gates.h"

#include <iterator>

#include "services/working_dir.h"

EventSem ReceiveGate(true);
EventSem StatusGate(true);
EventSem KeyboardGate(true);
char PendingScript[13] = "";
std::atomic<int> PipeConnected{0};

namespace {

// The gates in the order a hold sets them; they are put back in the reverse order.
struct NamedGate {
    unsigned bit;
    EventSem &gate;
};
const NamedGate Gates[] = {{GATE_KEYBOARD, KeyboardGate}, {GATE_STATUS, StatusGate}, {GATE_RECEIVE, ReceiveGate}};

void Set(EventSem &gate, bool open)
{
    if (open)
        gate.Post();
    else
        gate.Reset();
}

}

GateHold::GateHold(unsigned gates, Action action) : gates_(gates)
{
    for (const NamedGate &g : Gates) {
        if (!(gates_ & g.bit))
            continue;
        if (g.gate.IsPosted())
            wasOpen_ |= g.bit;
        Set(g.gate, action == Open);
    }
}

GateHold::~GateHold()
{
    for (auto g = std::rbegin(Gates); g != std::rend(Gates); ++g)
        if (gates_ & g->bit)
            Set(g->gate, (wasOpen_ & g->bit) != 0);
}

void ResetServicesState()
{
    ReceiveGate.Post();
    StatusGate.Post();
    KeyboardGate.Post();
    PendingScript[0] = 0;
    WorkingDir[0] = 0;
}
