// The receive queue of the link: a ring of bytes in arrival order, with the running totals.
// Producers append what they read; the one active consumer reads bytes off the front. Consumers
// may wait for data instead of polling.
//
// The queue is bounded: a producer reads no more from the device than ReaderRoom() allows and
// waits for room when it is full, so a sender faster than the consumer is held back by the
// device's own buffer and flow control instead of growing the process. Once the room has
// dropped below one read block the producer is held until the consumer has emptied the queue
// to half, so that a flood is moved in large reads instead of a small read after every slice
// the consumer takes.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class ReceiveQueue {
public:
    static constexpr size_t DefaultCapacity = 256 * 1024;
    // The smallest read worth waking the producer for.
    static constexpr size_t ReadBlock = 4096;
    explicit ReceiveQueue(size_t capacity = DefaultCapacity);

    // Copies up to n bytes in (no more than there is room for); adds them to the queued count
    // and to total received. The count taken.
    size_t Append(const uint8_t *data, size_t n);
    // Copies up to n bytes off the front; never waits. The count copied.
    size_t Read(uint8_t *buf, size_t n);
    // The front byte, left queued; -1 when none is.
    int Peek();
    size_t Count();
    // Waits until bytes are queued or ms pass (ms < 0: no limit). The queued count.
    size_t WaitFor(int ms);
    // Bytes that may still be appended before the queue is full.
    size_t Room();
    // What a producer may read now: 0 while it is held (the room fell below a read block and
    // the queue has not yet drained to half), else the room.
    size_t ReaderRoom();
    // Waits until ReaderRoom() is not 0 or ms pass (ms < 0: no limit). ReaderRoom().
    size_t WaitForRoom(int ms);
    // Ends waits for bytes and for room early (for example when the reader stops).
    void WakeWaiters();
    void Clear();

    uint64_t TotalReceived();
    void ResetTotal();
    // The most bytes ever queued at once since the last reset.
    size_t HighWater();
    void ResetHighWater();
    // How many times a held producer was let go again, and how many appends took bytes, since
    // the last reset.
    uint64_t ProducerReleases();
    uint64_t Appends();

private:
    size_t ReaderRoomLocked();
    void DrainedLocked();

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable drained_;
    const size_t capacity_;
    const size_t minRead_;
    std::unique_ptr<uint8_t[]> ring_;
    size_t head_ = 0;      // where the oldest queued byte is
    size_t queued_ = 0;
    size_t highWater_ = 0;
    bool held_ = false;    // the producer waits for the queue to drain to half
    int producersWaiting_ = 0;
    uint64_t releases_ = 0;
    uint64_t appends_ = 0;
    uint64_t totalReceived_ = 0;
    uint64_t wakeSerial_ = 0;
};
