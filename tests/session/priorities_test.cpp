// Thread priorities reach worker threads that register after they were applied.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "services/gates.h"
#include "session/threads.h"

namespace {

// Runs a thread that registers as `role` after `apply` ran and reports its nice value.
int NiceOfLateThread(void (*apply)(), ThreadRole role)
{
    apply();
    int nice = -100;
    std::thread t([&] {
        int tid = static_cast<int>(syscall(SYS_gettid));
        RegisterThreadId(role, tid);
        errno = 0;
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        RegisterThreadId(role, 0);
    });
    t.join();
    return nice;
}

struct LateCase {
    const char *name;
    void (*apply)();
    ThreadRole role;
    int nice;
};

TEST(Priorities, ThreadRegisteringAfterThePrioritiesWereSetTakesThem)
{
    const LateCase cases[] = {
        {"status in terminal mode", NormalPriorities, THREAD_STATUS, 5},
        {"repaint in terminal mode", NormalPriorities, THREAD_REPAINT, 0},
        {"status during a transfer", TransferPriorities, THREAD_STATUS, 19},
        {"repaint during a transfer", TransferPriorities, THREAD_REPAINT, 19},
        {"receive during a transfer", TransferPriorities, THREAD_RECEIVE, 0},
    };
    for (const LateCase &c : cases)
        EXPECT_EQ(NiceOfLateThread(c.apply, c.role), c.nice) << c.name;
    NormalPriorities();
}

}  // namespace
