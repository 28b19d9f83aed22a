// Thread priorities: Linux nice values stand in for the priority classes. Best effort only;
// an unprivileged process cannot raise a thread above nice 0, and that is fine.
#include <atomic>
#include <sys/resource.h>

#include "services/gates.h"
#include "session/threads.h"

namespace {
std::atomic<int> threadIds[THREAD_ROLE_COUNT];
std::atomic<bool> transferRunning{false};

// Nice values per role in terminal mode and during a transfer; the port reader sets its own.
constexpr int NormalNice[THREAD_ROLE_COUNT] = {0, 5, 0, 0, 0};
constexpr int TransferNice[THREAD_ROLE_COUNT] = {0, 19, 0, 0, 19};

void SetNice(ThreadRole role, int value)
{
    int tid = threadIds[role].load();
    if (tid > 0)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), value);
}

void ApplyAll(const int (&nice)[THREAD_ROLE_COUNT])
{
    for (ThreadRole role : {THREAD_STATUS, THREAD_RECEIVE, THREAD_KEYBOARD, THREAD_REPAINT})
        SetNice(role, nice[role]);
}
}

void RegisterThreadId(ThreadRole role, int tid)
{
    threadIds[role] = tid;
    // The threads start while start-up applies the priorities: one that registers late
    // takes the priority in force instead of missing it.
    if (role != THREAD_PORT_READER)
        SetNice(role, transferRunning ? TransferNice[role] : NormalNice[role]);
}

void NormalPriorities()
{
    transferRunning = false;
    ApplyAll(NormalNice);
}

void TransferPriorities()
{
    transferRunning = true;
    ApplyAll(TransferNice);
}
