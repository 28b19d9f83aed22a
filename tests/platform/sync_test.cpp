/*
 * Checks EventSem as a gate that is posted or closed, with no count: waiters block while it is
 * closed, and Reset runs the OnReset hook, then waits until each thread that entered has left,
 * unless the caller is itself inside.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/thread/sync.h"

TEST(EventSem, ClosedGateHoldsWaiterUntilPosted)
{
    EventSem gate(false);
    // WaitFor returns false once its timeout passes with the gate still closed.
    EXPECT_FALSE(gate.WaitFor(20));
    std::atomic<bool> passed{false};
    std::thread waiter([&] { gate.Wait(); passed = true; });
    SleepMs(30);
    EXPECT_FALSE(passed.load());
    gate.Post();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(EventSem, HasNoCount)
{
    EventSem gate(true);
    gate.Post();
    gate.Reset();
    // A second Reset on a closed gate changes nothing, and one Post then opens it, so the state is
    // a flag rather than a count.
    gate.Reset();
    EXPECT_FALSE(gate.IsPosted());
    gate.Post();
    EXPECT_TRUE(gate.WaitFor(0));
}

namespace {
std::atomic<bool> WokenByReset{false};
}

TEST(EventSem, ResetReturnsOnlyOnceTheThreadInsideHasLeft)
{
    EventSem gate(true);
    WokenByReset = false;
    gate.OnReset([] { WokenByReset = true; });
    std::atomic<bool> inside{false}, left{false};
    std::thread worker([&] {
        gate.Enter();
        inside = true;
        while (!WokenByReset.load())  // a blocking wait that the reset ends
            SleepMs(1);
        left = true;
        gate.Leave();
    });
    while (!inside.load())
        SleepMs(1);
    // Reset calls the hook, which ends the worker's loop, and blocks until the worker has called
    // Leave.
    gate.Reset();
    EXPECT_TRUE(left.load()) << "the closer owns what the gate guards once Reset returns";
    worker.join();

    // The thread inside may close its own gate without waiting for itself.
    gate.Post();
    gate.Enter();
    gate.Reset();
    gate.Leave();
    EXPECT_FALSE(gate.IsPosted());
}
