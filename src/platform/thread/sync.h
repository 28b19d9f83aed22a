// Event semaphores, the process-wide critical section and thread start-up helpers.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A gate without a count: posting an open gate or resetting a closed one changes nothing.
// A thread whose work must stop when the gate closes does that work between Enter and Leave;
// Reset then returns only once that thread has left (unless the caller is that thread), so
// the closer owns what the gate guards from then on.
class EventSem {
public:
    explicit EventSem(bool posted = true) : posted_(posted) {}
    void Post();
    void Reset();
    void Wait();
    bool WaitFor(int ms);  // true when posted within ms
    bool IsPosted();

    void Enter();          // waits until posted, then counts the caller in
    void Leave();
    // Called by Reset (outside the gate's lock) to end a wait the thread inside may be in.
    void OnReset(void (*wake)()) { wake_ = wake; }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::condition_variable left_;
    bool posted_;
    int inside_ = 0;
    std::thread::id insider_;
    std::atomic<void (*)()> wake_{nullptr};
};

// A mutex whose lock can give up after a while. std::timed_mutex waits through
// pthread_mutex_clocklock, which ThreadSanitizer does not see, so that every later unlock looks
// like a fault to it; this one waits on a condition variable instead.
class TimedMutex {
public:
    void lock();
    bool try_lock();
    bool try_lock_for(std::chrono::milliseconds wait);
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
};

// The critical section that guards the receive queue's links and counters.
std::mutex &CriticalSection();

void SleepMs(int ms);

// Best-effort scheduling: nice value for the calling thread; failures are ignored.
void SetThreadNice(int niceValue);
