// The receive queue of the link: chunks exactly as large as each read from the device, in
// arrival order, with the running totals. Producers append whole chunks; the one active
// consumer reads bytes off the front. Consumers may wait for data instead of polling.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class ReceiveQueue {
public:
    // Takes the chunk; adds its length to the queued count and to total received.
    void Append(std::vector<uint8_t> &&chunk);
    // Copies up to n bytes off the front; never waits. The count copied.
    size_t Read(uint8_t *buf, size_t n);
    size_t Count();
    // Waits until bytes are queued or ms pass (ms < 0: no limit). The queued count.
    size_t WaitFor(int ms);
    // Ends waits early (for example when the reader stops); they return the current count.
    void WakeWaiters();
    void Clear();

    uint64_t TotalReceived();
    void ResetTotal();

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::vector<uint8_t>> chunks_;
    size_t readPos_ = 0;   // within chunks_.front()
    size_t queued_ = 0;
    uint64_t totalReceived_ = 0;
    uint64_t wakeSerial_ = 0;
};
