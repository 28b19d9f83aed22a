#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync.h"

TEST(EventSem, ClosedGateHoldsWaiterUntilPosted)
{
    EventSem gate(false);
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
    gate.Reset();
    EXPECT_FALSE(gate.IsPosted());
    gate.Post();
    EXPECT_TRUE(gate.WaitFor(0));
}
