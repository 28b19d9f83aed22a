// Reading and writing descriptors: the connection that blocks (shared with child programs, so
// waits go through poll and never through O_NONBLOCK, and a child handed the same descriptor
// sees it as it was) and the loop of a server that serves several non-blocking ends at once.
#pragma once
#include <cstddef>
#include <poll.h>
#include <vector>

// --- One connection's blocking descriptors (a socket, a pipe or a pty) ---

// Waits up to timeoutMs (-1: no limit) for input or end of input on fd.
// 1 when a read will not block, 0 at the time-out, -1 on error.
int WaitForInput(int fd, int timeoutMs);

// One read(); the count, 0 at end of input, -1 on error. Interrupted calls are repeated.
long ReadUpTo(int fd, void *buf, size_t n);

// Writes all of buf. A reader that has gone gives false, never SIGPIPE.
bool WriteAllQuietly(int fd, const void *buf, size_t n);

// True when the other end of a socket has closed its side, even while its last bytes are
// still unread here. Reads nothing.
bool PeerHasHungUp(int fd);

// --- Descriptors that never wait (a server's several ends) ---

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
