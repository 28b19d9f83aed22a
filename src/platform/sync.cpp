/*
 * Implements the event gate as a mutex-guarded flag with a condition variable, plus a shared
 * process-wide mutex, a millisecond sleep and a nice setting for the calling thread.
 */
#include "platform/sync.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void EventSem::Post()
{
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = true;
    // notify_all wakes every waiter; the gate stays open until Reset, so all of them pass.
    cond_.notify_all();
}

void EventSem::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = false;
}

void EventSem::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups and returns at once when the gate is already posted.
    cond_.wait(lock, [this] { return posted_; });
}

bool EventSem::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns the predicate's final value, so a post that lands right at the timeout still counts.
    return cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return posted_; });
}

bool EventSem::IsPosted()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

std::mutex &CriticalSection()
{
    static std::mutex section;
    return section;
}

void SleepMs(int ms)
{
    // Zero and negative values return at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetThreadNice(int niceValue)
{
    // Linux applies setpriority(PRIO_PROCESS, tid) to one thread only.
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceValue);
}
