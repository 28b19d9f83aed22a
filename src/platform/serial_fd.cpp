/*
 * Provides descriptor helpers for serial devices: waiting for input alongside an eventfd that
 * other threads signal to cut the wait short, switching blocking mode, and writing a whole buffer
 * while watching for room and for the device closing. SerialOpenWake must run before SerialWake or
 * SerialWaitInput can use the wake descriptor. SerialCloseFds closes both descriptors and marks
 * them -1.
 */
#include "platform/serial_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

int SerialOpenWake(SerialDevice &dev)
{
    dev.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return dev.wakeFd >= 0 ? 0 : -1;
}

void SerialCloseFds(SerialDevice &dev)
{
    if (dev.fd >= 0)
        close(dev.fd);
    if (dev.wakeFd >= 0)
        close(dev.wakeFd);
    dev.fd = -1;
    dev.wakeFd = -1;
}

int SerialWaitInput(SerialDevice &dev, int timeoutMs, short extraEvents)
{
    if (dev.fd < 0)
        return -1;
    struct pollfd fds[2] = {
        { dev.fd, static_cast<short>(POLLIN | extraEvents), 0 },
        { dev.wakeFd, POLLIN, 0 },
    };
    // Without a wake descriptor only the device is polled, so SerialWake does nothing and a wait
    // runs its full timeout.
    int nfds = dev.wakeFd >= 0 ? 2 : 1;
    int r = poll(fds, nfds, timeoutMs);
    // An interrupted poll is reported like a timeout (0), not as an error.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    // Reads the eventfd counter back to zero so the next wait does not return at once; a wake also
    // returns 1, so the result alone does not tell it from input.
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
        uint64_t drained;
        (void)!read(dev.wakeFd, &drained, sizeof drained);
    }
    return 1;
}

void SerialWake(SerialDevice &dev)
{
    if (dev.wakeFd >= 0) {
        uint64_t one = 1;
        (void)!write(dev.wakeFd, &one, sizeof one);
    }
}

int SerialSetBlocking(SerialDevice &dev, int blocking)
{
    int flags = fcntl(dev.fd, F_GETFL);
    if (flags < 0)
        return -1;
    // Only O_NONBLOCK changes; every other status flag is written back as it was.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(dev.fd, F_SETFL, flags) == 0 ? 0 : -1;
}

long SerialWriteAll(SerialDevice &dev, const uint8_t *buf, size_t n, int sendFlags)
{
    size_t done = 0;
    while (done < n) {
        // closing is checked on every pass, so a write stuck behind flow control ends within about
        // one poll slice (100 ms) of a close.
        if (dev.fd < 0 || dev.closing)
            return done ? static_cast<long>(done) : -1;
        ssize_t w = sendFlags ? send(dev.fd, buf + done, n - done, sendFlags)
                              : write(dev.fd, buf + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // Any error other than EAGAIN ends the write; once bytes have gone out their count is
        // returned, so -1 means nothing was written.
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return done ? static_cast<long>(done) : -1;
        // Output full (flow control or a slow line): wait for room in short slices so a
        // close can still get through.
        struct pollfd p = { dev.fd, POLLOUT, 0 };
        if (poll(&p, 1, 100) < 0 && errno != EINTR)
            return done ? static_cast<long>(done) : -1;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return done ? static_cast<long>(done) : -1;
    }
    return static_cast<long>(done);
}

int SerialWaitRoom(SerialDevice &dev, int timeoutMs)
{
    if (dev.fd < 0)
        return 1;
    // A received XOFF lives in the driver state, not the descriptor, so poll alone would report
    // room while the line is held.
    if (dev.driver.swFlowTx) {
        std::lock_guard<std::mutex> lock(dev.driver.holdMutex);
        if (dev.driver.txHeld)
            return 0;
    }
    struct pollfd p = { dev.fd, POLLOUT, 0 };
    int r;
    do
        r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLOUT) ? 1 : 0;
}
