/*
 * Implements the gate semaphore, a condition-variable timed mutex, the shared critical section and
 * the sleep and priority helpers. EventSem keeps posted_, an inside count and the last entering
 * thread under one mutex: Enter waits on cond_ for a post, Leave signals left_, and Reset waits on
 * left_ for those inside to go.
 */
#include "platform/thread/sync.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void EventSem::Post()
{
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = true;
    cond_.notify_all();
}

// Clears the post first so no new Enter gets in, and returns at once when nobody is inside or the
// caller is inside, since waiting on itself would never end. The wake hook runs unlocked; the wait
// then ends when all have left or a Post reopened the gate.
void EventSem::Reset()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_ = false;
        if (inside_ == 0 || insider_ == std::this_thread::get_id())
            return;
    }
    if (void (*wake)() = wake_.load())
        wake();
    std::unique_lock<std::mutex> lock(mutex_);
    left_.wait(lock, [this] { return inside_ == 0 || posted_; });
}

void EventSem::Enter()
{
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return posted_; });
    ++inside_;
    insider_ = std::this_thread::get_id();
}

void EventSem::Leave()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--inside_ == 0)
            insider_ = std::thread::id();
    }
    left_.notify_all();
}

void EventSem::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return posted_; });
}

bool EventSem::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return posted_; });
}

bool EventSem::IsPosted()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

void TimedMutex::lock()
{
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return !held_; });
    held_ = true;
}

bool TimedMutex::try_lock()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_)
        return false;
    held_ = true;
    return true;
}

bool TimedMutex::try_lock_for(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // False only when the wait timed out with the mutex still held.
    if (!freed_.wait_for(lock, wait, [this] { return !held_; }))
        return false;
    held_ = true;
    return true;
}

void TimedMutex::unlock()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    freed_.notify_one();
}

std::mutex &CriticalSection()
{
    static std::mutex section;
    return section;
}

void SleepMs(int ms)
{
    // Zero or negative durations return at once without yielding.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetThreadNice(int niceValue)
{
    // Linux applies setpriority(PRIO_PROCESS, tid) to one thread only.
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceValue);
}
