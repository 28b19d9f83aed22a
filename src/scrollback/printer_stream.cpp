/*
 * Queues printer text under a mutex and hands it to a writer thread that Open starts and Close
 * joins. Write appends to pending_ and wakes the writer. The writer swaps out the whole backlog
 * and writes it without holding the lock. A failed write sets failed_, drops the queue, calls
 * onFailure once, and then waits only for Close.
 */
#include "scrollback/printer_stream.h"

#include "platform/process/child_on_terminal.h"

namespace {

// More than this waiting means the printer is not keeping up: further text is dropped rather
// than let memory grow without end.
constexpr size_t PendingLimit = 4u << 20;

}  // namespace

bool PrinterStream::Open(const char *name)
{
    // Joins any writer still running, so a reopen never leaves two threads on one stream.
    Close();
    if (!OpenPrintTarget(name, target_))
        return false;
    {
        // Reset before the thread starts, so the writer never sees an earlier session's close or
        // failure.
        std::lock_guard<std::mutex> hold(mutex_);
        pending_.clear();
        closing_ = false;
        failed_ = false;
    }
    running_ = true;
    writer_ = std::thread([this] { Writer(); });
    return true;
}

void PrinterStream::Close()
{
    if (!running_)
        return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Set under the lock so the writer's wait cannot miss it.
        closing_ = true;
    }
    wake_.notify_one();
    // Returns once the writer has written what was queued and closed the target.
    writer_.join();
    running_ = false;
}

void PrinterStream::Write(const char *text, size_t n)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // A write that would take the backlog past the limit is dropped whole. For example, with
        // 4,194,300 bytes waiting, a 5-byte write is refused.
        if (failed_ || closing_ || pending_.size() + n > PendingLimit)
            return;
        pending_.append(text, n);
    }
    wake_.notify_one();
}

bool PrinterStream::Failed()
{
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_;
}

void PrinterStream::Writer()
{
    // The target is closed here too: flushing into a dead pipe must not raise SIGPIPE elsewhere.
    BlockBrokenPipeSignalOnThisThread();
    WriteUntilClosed();
    ClosePrintTarget(target_);
}

void PrinterStream::WriteUntilClosed()
{
    std::string chunk;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [this] { return closing_ || !pending_.empty(); });
            if (pending_.empty() && closing_)
                return;
            // The swap takes the whole backlog, so Write can go on queuing while this chunk is
            // written.
            chunk.swap(pending_);
            pending_.clear();
        }
        const bool ok = std::fwrite(chunk.data(), 1, chunk.size(), target_.stream) == chunk.size() &&
                        std::fflush(target_.stream) == 0;
        chunk.clear();
        if (!ok) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                failed_ = true;
                pending_.clear();
            }
            if (onFailure)
                onFailure();
            std::unique_lock<std::mutex> hold(mutex_);
            // After a failure the thread stays until Close, because Close's join needs it to
            // return.
            wake_.wait(hold, [this] { return closing_; });
            return;
        }
    }
}
