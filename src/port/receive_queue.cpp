/*
 * Keeps a bounded ring of bytes guarded by one mutex. Append copies at the tail, wrapping to the
 * start of the ring, and wakes readers on arrived_. Read takes bytes from head_ and, through
 * DrainedLocked, releases a held producer on drained_ once the queue is at most half full.
 * ReaderRoomLocked sets held_ when the free room drops below minRead_, and WaitForRoom rechecks it
 * on each wakeup. WakeWaiters bumps wakeSerial_, so waits in WaitFor and WaitForRoom return early
 * even when no bytes or room came.
 */
#include "port/receive_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

// A capacity of 0 becomes 1. minRead_ is ReadBlock capped at half the capacity, but at least 1:
// 256K gives 4096, 6000 gives 3000, and 1 gives 1.
ReceiveQueue::ReceiveQueue(size_t capacity)
    : capacity_(capacity ? capacity : 1),
      minRead_(std::max<size_t>(1, std::min(ReadBlock, capacity_ / 2))),
      // Pages the queue never reaches are never touched, so a quiet link costs no memory.
      ring_(new uint8_t[capacity_])
{
}

size_t ReceiveQueue::Append(const uint8_t *data, size_t n)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Bytes beyond the free room are dropped and the return value tells the caller: with
        // capacity 10, queued 8 and n 5, only 2 are taken.
        n = std::min(n, capacity_ - queued_);
        if (n == 0)
            return 0;
        // The tail is head_ + queued_ reduced once by the capacity: with capacity 8, head 6 and
        // queued 4, it is 10 - 8 = 2.
        size_t tail = head_ + queued_;
        if (tail >= capacity_)
            tail -= capacity_;
        // first runs to the end of the ring and the rest wraps to index 0; without a wrap the
        // second memcpy copies zero bytes.
        const size_t first = std::min(n, capacity_ - tail);
        std::memcpy(ring_.get() + tail, data, first);
        std::memcpy(ring_.get(), data + first, n - first);
        queued_ += n;
        highWater_ = std::max(highWater_, queued_);
        totalReceived_ += n;
        ++appends_;
    }
    // Notified after the lock is released, so a woken reader can take the mutex at once.
    arrived_.notify_all();
    return n;
}

// The producer is let go once the queue holds no more than half.
void ReceiveQueue::DrainedLocked()
{
    // Releases the producer only once the queue has drained to half; it notifies only when
    // WaitForRoom has a producer waiting.
    if (held_ && queued_ <= capacity_ / 2) {
        held_ = false;
        ++releases_;
        if (producersWaiting_ > 0)
            drained_.notify_all();
    }
}

size_t ReceiveQueue::Read(uint8_t *buf, size_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A read never takes more than is queued, so it returns 0 on an empty queue and copies
    // nothing.
    n = std::min(n, queued_);
    const size_t first = std::min(n, capacity_ - head_);
    std::memcpy(buf, ring_.get() + head_, first);
    std::memcpy(buf + first, ring_.get(), n - first);
    head_ += n;
    if (head_ >= capacity_)
        head_ -= capacity_;
    queued_ -= n;
    if (queued_ == 0)
        head_ = 0;  // the next appends stay in one piece
    DrainedLocked();
    return n;
}

int ReceiveQueue::Peek()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_ > 0 ? ring_[head_] : -1;
}

size_t ReceiveQueue::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

size_t ReceiveQueue::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The serial is taken under the lock, so a WakeWaiters call made during the wait ends it.
    uint64_t serial = wakeSerial_;
    auto ready = [&] { return queued_ > 0 || wakeSerial_ != serial; };
    if (ms < 0)
        arrived_.wait(lock, ready);
    else
        arrived_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    return queued_;
}

size_t ReceiveQueue::Room()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_ - queued_;
}

size_t ReceiveQueue::ReaderRoomLocked()
{
    // held_ is sticky and only DrainedLocked clears it. With capacity 256K and minRead_ 4096, a
    // room of 4000 gives 0 from here until queued_ falls to 128K.
    if (!held_ && capacity_ - queued_ < minRead_)
        held_ = true;
    return held_ ? 0 : capacity_ - queued_;
}

size_t ReceiveQueue::ReaderRoom()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ReaderRoomLocked();
}

size_t ReceiveQueue::WaitForRoom(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t serial = wakeSerial_;
    // The predicate itself may set held_, just as ReaderRoom does.
    auto ready = [&] { return ReaderRoomLocked() > 0 || wakeSerial_ != serial; };
    // The count lets DrainedLocked skip the notify when no producer waits.
    ++producersWaiting_;
    if (ms < 0)
        drained_.wait(lock, ready);
    else
        drained_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    --producersWaiting_;
    return ReaderRoomLocked();
}

void ReceiveQueue::WakeWaiters()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakeSerial_;
    }
    arrived_.notify_all();
    drained_.notify_all();
}

void ReceiveQueue::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    queued_ = 0;
    DrainedLocked();
}

uint64_t ReceiveQueue::TotalReceived()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return totalReceived_;
}

void ReceiveQueue::ResetTotal()
{
    std::lock_guard<std::mutex> lock(mutex_);
    totalReceived_ = 0;
}

size_t ReceiveQueue::HighWater()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return highWater_;
}

void ReceiveQueue::ResetHighWater()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The high water restarts from the current fill, not from zero.
    highWater_ = queued_;
    releases_ = 0;
    appends_ = 0;
}

uint64_t ReceiveQueue::ProducerReleases()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return releases_;
}

uint64_t ReceiveQueue::Appends()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return appends_;
}
