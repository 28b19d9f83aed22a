// Holds on the gates nest and put back exactly what they found.
#include <gtest/gtest.h>

#include "services/gates.h"

namespace {

// A snapshot of the three gates' posted flags; the defaulted == lets EXPECT_EQ compare snapshots
// directly.
struct GateStates {
    bool receive, status, keyboard;
    bool operator==(const GateStates &) const = default;
};

GateStates Now()
{
    return {ReceiveGate.IsPosted(), StatusGate.IsPosted(), KeyboardGate.IsPosted()};
}

void SetAll(GateStates s)
{
    // Post opens a gate and Reset closes it; IsPosted reads that state back.
    s.receive ? ReceiveGate.Post() : ReceiveGate.Reset();
    s.status ? StatusGate.Post() : StatusGate.Reset();
    s.keyboard ? KeyboardGate.Post() : KeyboardGate.Reset();
}

}

// Each GateHold closes its gates, or opens them with GateHold::Open, and on leaving puts back what
// it found, so inner holds restore the state the outer ones left.
TEST(GateHold, NestedHoldsRestoreWhatEachFound)
{
    SetAll({true, true, true});
    {
        GateHold macro(GATES_RECEIVE_AND_STATUS);            // a macro with a command
        EXPECT_EQ(Now(), (GateStates{false, false, true}));
        {
            GateHold script(GATES_RECEIVE_AND_STATUS);       // a script the command runs
            {
                GateHold transfer(GATES_ALL);                // a transfer the script starts
                EXPECT_EQ(Now(), (GateStates{false, false, false}));
                {
                    // Opening only the receive gate leaves status and keyboard as the outer holds
                    // set them.
                    GateHold wait(GATE_RECEIVE, GateHold::Open);  // a wait for text
                    EXPECT_EQ(Now(), (GateStates{true, false, false}));
                }
                EXPECT_EQ(Now(), (GateStates{false, false, false}));
            }
            EXPECT_EQ(Now(), (GateStates{false, false, true})) << "the keyboard gate was open";
        }
        EXPECT_EQ(Now(), (GateStates{false, false, true})) << "the inner hold found them closed";
    }
    EXPECT_EQ(Now(), (GateStates{true, true, true}));
}

TEST(GateHold, AGateClosedBeforeStaysClosed)
{
    SetAll({false, true, true});
    {
        GateHold wait(GATE_RECEIVE, GateHold::Open);
        EXPECT_TRUE(ReceiveGate.IsPosted());
    }
    EXPECT_EQ(Now(), (GateStates{false, true, true}));
    // Every gate is posted again, so later tests start from the open state.
    SetAll({true, true, true});
}
