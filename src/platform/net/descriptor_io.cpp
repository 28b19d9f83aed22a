/*
 * Blocking descriptor I/O that repeats interrupted calls and keeps SIGPIPE away from the process,
 * plus the non-blocking helpers and PollSet for a server's loop. WriteAllQuietly tries send with
 * MSG_NOSIGNAL first. When the descriptor is not a socket, it switches to write with SIGPIPE
 * blocked for the rest of the buffer.
 */
#include "platform/net/descriptor_io.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int WaitForInput(int fd, int timeoutMs)
{
    pollfd p {fd, POLLIN, 0};
    for (;;) {
        // An interrupted poll is repeated with the full timeoutMs, so the total wait can be longer
        // than asked.
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        return r > 0 ? 1 : 0;
    }
}

long ReadUpTo(int fd, void *buf, size_t n)
{
    for (;;) {
        ssize_t r = read(fd, buf, n);
        if (r < 0 && errno == EINTR)
            continue;
        return static_cast<long>(r);
    }
}

namespace {

// write() for descriptors that are not sockets, with SIGPIPE held back on this thread.
ssize_t WriteHoldingPipeSignal(int fd, const void *buf, size_t n)
{
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // SIGPIPE is blocked on this thread only, and the old mask is restored after the write, so
    // other threads' signal handling is unchanged.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    ssize_t r = write(fd, buf, n);
    int saved = errno;
    if (r < 0 && saved == EPIPE) {
        // Take the pending signal before unblocking, so it never reaches the process.
        timespec none {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The signal calls made since the write may have changed errno, and the caller reads it
    // afterwards, so its value from the write is restored.
    errno = saved;
    return r;
}

}

bool WriteAllQuietly(int fd, const void *buf, size_t n)
{
    const char *p = static_cast<const char *>(buf);
    bool socket = true;
    while (n > 0) {
        ssize_t r = socket ? send(fd, p, n, MSG_NOSIGNAL) : WriteHoldingPipeSignal(fd, p, n);
        if (r < 0 && errno == ENOTSOCK && socket) {
            socket = false;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also counts as failure, so the loop cannot spin without making
        // progress.
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool PeerHasHungUp(int fd)
{
    // POLLRDHUP is reported once the peer has shut down its writing side, while POLLIN would still
    // only show unread data. The zero timeout makes this a check rather than a wait.
    pollfd p {fd, POLLRDHUP, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

long ReadSome(int fd, void *buffer, size_t size)
{
    ssize_t n = read(fd, buffer, size);
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return FD_WOULD_BLOCK;
    return FD_FAILED;
}

long WriteSome(int fd, const void *data, size_t size)
{
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK)
        n = write(fd, data, size);
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    return -1;
}

void CloseFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

int SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int PollSet::Add(int fd, short events)
{
    if (fd < 0 || events == 0)
        return -1;
    fds_.push_back({fd, events, 0});
    return static_cast<int>(fds_.size()) - 1;
}

int PollSet::Wait(int timeoutMs)
{
    for (pollfd &p : fds_)
        p.revents = 0;
    int r = poll(fds_.data(), fds_.size(), timeoutMs);
    return r < 0 ? 0 : r;
}

short PollSet::Events(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(fds_.size()) ? fds_[slot].revents : 0;
}
