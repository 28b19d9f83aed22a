// The printer echo's output: text is queued and written to the print target by a thread of its
// own, so a slow or stuck spooler never holds up received text.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "services/print_target.h"

class PrinterStream {
public:
    // Opens the target ("PRN": the spooler) and starts the writer; false when it cannot open.
    bool Open(const char *name);
    // Writes what is queued, then closes the target. Nothing is done when not open.
    void Close();
    bool IsOpen() const { return running_; }
    // Queues text; dropped when the writer has failed or a large backlog already waits.
    void Write(const char *text, size_t n);
    // The writer found the target dead; cleared by the next Open.
    bool Failed();
    // Called once, on the writer's thread, when the target stops taking text.
    void (*onFailure)() = nullptr;

private:
    void Writer();
    void WriteUntilClosed();

    PrintTarget target_{};
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool running_ = false, closing_ = false, failed_ = false;
};
