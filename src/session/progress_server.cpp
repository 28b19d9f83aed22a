/*
 * Keeps one progress pipe for the whole process, with a mutex guarding it and the remembered path.
 * Called over and over, ServeProgressPipeOnce waits for an event, then accepts a client or drops
 * one that is no longer connected, and records the result in PipeConnected. ProgressPipeSend
 * writes only while that flag is set.
 */
#include "session/progress_server.h"

#include <mutex>

#include "session/gates.h"

namespace {
std::mutex pipeMutex;   // the transfer code writes from the keyboard thread
std::string pipePath;
}

PipeServer &ProgressPipe()
{
    // A function-local static, built on first use and shared by every caller.
    static PipeServer server;
    return server;
}

void CreateProgressPipe(const std::string &path)
{
    std::lock_guard<std::mutex> lock(pipeMutex);
    pipePath = path;
    (void)ProgressPipe().Create(path);
}

void ServeProgressPipeOnce(int waitMs, int wakeFd)
{
    // The wait happens before the lock is taken, so a send from the keyboard thread is not held up
    // by it.
    ProgressPipe().WaitEvent(waitMs, wakeFd);
    std::lock_guard<std::mutex> lock(pipeMutex);
    PipeServer &pipe = ProgressPipe();
    if (!PipeConnected) {
        if (pipe.Connect())
            PipeConnected = 1;
        else if (pipe.ClientFd() < 0 && !pipePath.empty())
            (void)pipe.Connect();  // retries creating the listener when it is missing
    } else if (pipe.Peek() != PIPE_STATE_CONNECTED) {
        PipeConnected = 0;
        pipe.Disconnect();
    }
}

void ProgressPipeSend(const void *data, size_t length)
{
    if (!PipeConnected)
        return;
    std::lock_guard<std::mutex> lock(pipeMutex);
    (void)ProgressPipe().Write(data, length);
}
