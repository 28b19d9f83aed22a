#include "transfer/xfer_line.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

long FdLine::Read(uint8_t *buf, size_t n, int waitMs)
{
    if (hungUp_)
        return -1;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, waitMs);
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    ssize_t got = read(fd_, buf, n);
    if (got > 0)
        return got;
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // A closed pty master reads EIO; a closed socket reads 0.
    hungUp_ = true;
    return -1;
}

long FdLine::Available()
{
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) == 0 && n > 0)
        return n;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

bool FdLine::Write(const uint8_t *buf, size_t n)
{
    while (n > 0) {
        ssize_t put = write(fd_, buf, n);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        buf += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

void FdLine::Purge()
{
    if (isatty(fd_))
        tcflush(fd_, TCIOFLUSH);
}

void FdLine::SendBreak(int ms)
{
    if (isatty(fd_))
        tcsendbreak(fd_, 0);
}
