// Event semaphores, the process-wide critical section and thread start-up helpers.
#pragma once
#include <condition_variable>
#include <mutex>
#include <thread>

// A gate without a count: posting an open gate or resetting a closed one changes nothing.
class EventSem {
public:
    explicit EventSem(bool posted = true) : posted_(posted) {}
    void Post();
    void Reset();
    void Wait();
    bool WaitFor(int ms);  // true when posted within ms
    bool IsPosted();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool posted_;
};

// The critical section that guards the receive queue's links and counters.
std::mutex &CriticalSection();

void SleepMs(int ms);

// Best-effort scheduling: nice value for the calling thread; failures are ignored.
void SetThreadNice(int niceValue);
