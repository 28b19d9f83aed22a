/*
 * Non-blocking reads and writes that fold temporary conditions into return codes. PollSet gathers
 * descriptors for one poll round; callers read each descriptor's events back by the slot Add
 * returned.
 */
#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

long ReadSome(int fd, void *buffer, size_t size)
{
    ssize_t n = read(fd, buffer, size);
    if (n >= 0)
        return n;
    // EINTR is reported like EAGAIN, so the caller simply tries again on its next round.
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
    // A failed poll, EINTR included, looks like a time-out. revents were cleared above, so every
    // slot then reports 0.
    return r < 0 ? 0 : r;
}

short PollSet::Events(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(fds_.size()) ? fds_[slot].revents : 0;
}
