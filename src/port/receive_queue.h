// The receive queue of the link: chunks exactly as large as each read from the device, in
// arrival order, with the running totals. Producers append whole chunks; the one active
// consumer reads bytes off the front. Consumers may wait for data instead of polling.
//
// The queue is bounded: a producer reads no more from the device than Room() allows and waits
// for room when it is full, so a sender faster than the consumer is held back by the device's
// own buffer and flow control instead of growing the process.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class ReceiveQueue {
public:
    static constexpr size_t DefaultCapacity = 256 * 1024;
    explicit ReceiveQueue(size_t capacity = DefaultCapacity) : capacity_(capacity) {}

    // Takes the chunk; adds its length to the queued count and to total received.
    void Append(std::vector<uint8_t> &&chunk);
    // Copies up to n bytes off the front; never waits. The count copied.
    size_t Read(uint8_t *buf, size_t n);
    size_t Count();
    // Waits until bytes are queued or ms pass (ms < 0: no limit). The queued count.
    size_t WaitFor(int ms);
    // Bytes that may still be appended before the queue is full.
    size_t Room();
    // Waits until there is room or ms pass (ms < 0: no limit). The room.
    size_t WaitForRoom(int ms);
    // Ends waits for bytes and for room early (for example when the reader stops).
    void WakeWaiters();
    void Clear();

    uint64_t TotalReceived();
    void ResetTotal();
    // The most bytes ever queued at once since the last reset.
    size_t HighWater();
    void ResetHighWater();

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable drained_;
    const size_t capacity_;
    size_t highWater_ = 0;
    std::deque<std::vector<uint8_t>> chunks_;
    size_t readPos_ = 0;   // within chunks_.front()
    size_t queued_ = 0;
    uint64_t totalReceived_ = 0;
    uint64_t wakeSerial_ = 0;
};
