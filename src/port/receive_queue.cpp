#include "port/receive_queue.h"

#include <chrono>
#include <cstring>

void ReceiveQueue::Append(std::vector<uint8_t> &&chunk)
{
    if (chunk.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_ += chunk.size();
        if (queued_ > highWater_)
            highWater_ = queued_;
        totalReceived_ += chunk.size();
        chunks_.push_back(std::move(chunk));
    }
    arrived_.notify_all();
}

size_t ReceiveQueue::Read(uint8_t *buf, size_t n)
{
    size_t copied = 0;
    std::vector<std::vector<uint8_t>> spent;  // freed after the lock is dropped
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (copied < n && !chunks_.empty()) {
            std::vector<uint8_t> &head = chunks_.front();
            size_t take = head.size() - readPos_;
            if (take > n - copied)
                take = n - copied;
            std::memcpy(buf + copied, head.data() + readPos_, take);
            copied += take;
            readPos_ += take;
            queued_ -= take;
            if (readPos_ == head.size()) {
                spent.push_back(std::move(head));
                chunks_.pop_front();
                readPos_ = 0;
            }
        }
    }
    if (copied > 0)
        drained_.notify_all();
    return copied;
}

size_t ReceiveQueue::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

size_t ReceiveQueue::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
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
    return queued_ < capacity_ ? capacity_ - queued_ : 0;
}

size_t ReceiveQueue::WaitForRoom(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t serial = wakeSerial_;
    auto ready = [&] { return queued_ < capacity_ || wakeSerial_ != serial; };
    if (ms < 0)
        drained_.wait(lock, ready);
    else
        drained_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    return queued_ < capacity_ ? capacity_ - queued_ : 0;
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
    std::deque<std::vector<uint8_t>> spent;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        spent.swap(chunks_);
        readPos_ = 0;
        queued_ = 0;
    }
    drained_.notify_all();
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
    highWater_ = queued_;
}
