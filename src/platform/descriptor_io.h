// Talking over one connection's descriptors (a socket, a pipe or a pty) with blocking
// descriptors shared with child programs: waits go through poll, never through O_NONBLOCK,
// so a child handed the same descriptor sees it as it was.
#pragma once
#include <cstddef>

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
