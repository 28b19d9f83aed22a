// Thread priorities: Linux nice values stand in for the priority classes. Best effort only;
// an unprivileged process cannot raise a thread above nice 0, and that is fine.
#include <atomic>
#include <sys/resource.h>

#include "session/gates.h"
#include "session/threads.h"

namespace {
std::atomic<int> threadIds[THREAD_ROLE_COUNT];

void SetNice(ThreadRole role, int value)
{
    int tid = threadIds[role].load();
    if (tid > 0)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), value);
}
}

void RegisterThreadId(ThreadRole role, int tid)
{
    threadIds[role] = tid;
}

void NormalPriorities()
{
    SetNice(THREAD_STATUS, 5);
    SetNice(THREAD_RECEIVE, 0);
    SetNice(THREAD_KEYBOARD, 0);
    SetNice(THREAD_REPAINT, 0);
}

void TransferPriorities()
{
    SetNice(THREAD_STATUS, 19);
    SetNice(THREAD_RECEIVE, 0);
    SetNice(THREAD_KEYBOARD, 0);
    SetNice(THREAD_REPAINT, 19);
}
