#include "services/progress_server.h"

#include <mutex>

#include "services/gates.h"

namespace {
std::mutex pipeMutex;   // the transfer code writes from the keyboard thread
std::string pipePath;
constexpr int CompleteMessageMs = 200;
constexpr int RetryListenMs = 1000;
}

PipeServer &ProgressPipe()
{
    static PipeServer server;
    return server;
}

bool CreateProgressPipe(const std::string &path)
{
    std::lock_guard<std::mutex> lock(pipeMutex);
    pipePath = path;
    return ProgressPipe().Create(path) || !ProgressPipe().InUse();
}

void CloseProgressPipe()
{
    std::lock_guard<std::mutex> lock(pipeMutex);
    pipePath.clear();
    ProgressPipe().Close();
    PipeConnected = 0;
}

void ServeProgressPipeOnce(int waitMs, int wakeFd)
{
    // The transfer may drop the client meanwhile: the descriptor is taken under the lock, and a
    // wait on one that closed meanwhile only ends early.
    int eventFd;
    {
        std::lock_guard<std::mutex> lock(pipeMutex);
        // Without a listener nothing would wake the wait: the listener is tried again each second,
        // unless another copy of the program has the pipe. That copy keeps it for its life, and
        // this one goes without rather than waking every second to ask again.
        PipeServer &pipe = ProgressPipe();
        if (!pipe.Listening() && pipe.ClientFd() < 0 && !pipe.InUse() &&
            (waitMs < 0 || waitMs > RetryListenMs))
            waitMs = RetryListenMs;
        eventFd = pipe.EventFd();
    }
    PipeServer::WaitEvent(eventFd, waitMs, wakeFd);
    std::lock_guard<std::mutex> lock(pipeMutex);
    PipeServer &pipe = ProgressPipe();
    if (!PipeConnected) {
        if (pipe.InUse())
            return;   // another copy's pipe: not this one's to take, now or later
        if (pipe.Connect())
            PipeConnected = 1;
        else if (pipe.ClientFd() < 0 && !pipePath.empty())
            (void)pipe.Connect();  // retries creating the listener when it is missing
    } else if (pipe.Peek() != PIPE_STATE_CONNECTED) {
        PipeConnected = 0;
        pipe.Disconnect();
    }
}

// A message goes out whole or not at all. A client that is too slow for the first byte loses
// that message; one that stops reading in the middle of a message is dropped, since half a
// message would throw its reader out of step. Either way the transfer is never held up long.
void ProgressPipeSend(const void *data, size_t length)
{
    if (!PipeConnected)
        return;
    std::lock_guard<std::mutex> lock(pipeMutex);
    PipeServer &pipe = ProgressPipe();
    const char *next = static_cast<const char *>(data);
    size_t left = length;
    bool started = false;
    while (left > 0) {
        long n = pipe.Write(next, left);
        if (n > 0) {
            started = true;
            next += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (!started)
            return;
        if (!pipe.WaitWritable(CompleteMessageMs)) {
            pipe.Disconnect();
            return;
        }
    }
}
