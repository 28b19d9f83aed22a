// Reading and writing descriptors that never wait: the loop of a server that serves several
// ends at once.
#pragma once
#include <cstddef>
#include <poll.h>
#include <vector>

enum : long { FD_WOULD_BLOCK = -1, FD_FAILED = -2 };

// What is there now: a count, 0 at the end of the stream, FD_WOULD_BLOCK when nothing has come,
// FD_FAILED when the other end is gone in a worse way (connection reset, pty hung up).
long ReadSome(int fd, void *buffer, size_t size);

// As much as fits now: a count (0 when the other end is full), or -1 when it is gone. A gone
// reader costs the bytes, never a SIGPIPE.
long WriteSome(int fd, const void *data, size_t size);

void CloseFd(int &fd);
int SetNonBlocking(int fd);

// A set of descriptors to wait on together.
class PollSet {
public:
    void Clear() { fds_.clear(); }
    // The slot of fd in this round; a negative fd or no events are left out (slot -1).
    int Add(int fd, short events);
    // Waits up to timeoutMs (< 0: no limit); the number of ready descriptors, 0 on time-out.
    int Wait(int timeoutMs);
    // What happened on a slot (0 for slot -1).
    short Events(int slot) const;

private:
    std::vector<pollfd> fds_;
};
