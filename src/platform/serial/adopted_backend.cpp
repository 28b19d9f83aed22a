// A descriptor that someone else opened and keeps (a pty end or a socket the transfer engine
// is pointed at in tests and benchmarks), driven through the serial operations. The data
// operations, flush and break apply; the line settings are not ours to change.
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/serial.h"
#include "platform/serial/backend_common.h"

namespace {

int AdoptedOpen(SerialDevice &, const char *) { return -1; }

// The descriptor stays open: it belongs to the caller.
void AdoptedClose(SerialDevice &dev) { dev.fd = -1; }

long AdoptedRead(SerialDevice &dev, uint8_t *buf, size_t n)
{
    // The descriptor may be blocking: read only what poll says is there.
    pollfd p{dev.fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    ssize_t r = read(dev.fd, buf, n);
    if (r > 0)
        return r;
    if (r < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // A closed pty master reads EIO, a closed socket reads 0: the peer is gone.
    return -1;
}

long AdoptedWrite(SerialDevice &dev, const uint8_t *buf, size_t n) { return SerialWriteAll(dev, buf, n, 0); }

int AdoptedWaiting(SerialDevice &dev, long *count)
{
    int n = 0;
    if (ioctl(dev.fd, FIONREAD, &n) == 0 && n > 0) {
        *count = n;
        return SERIAL_OK;
    }
    pollfd p{dev.fd, POLLIN, 0};
    *count = poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
    return SERIAL_OK;
}

int AdoptedWaitInput(SerialDevice &dev, int timeoutMs) { return SerialWaitInput(dev, timeoutMs, 0); }

int AdoptedBreak(SerialDevice &dev, int on)
{
    if (!isatty(dev.fd))
        return -1;
    return ioctl(dev.fd, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : -1;
}

int AdoptedFlush(SerialDevice &dev, int what)
{
    if (!isatty(dev.fd))
        return -1;
    return tcflush(dev.fd, what == SERIAL_FLUSH_INPUT ? TCIFLUSH : TCOFLUSH) == 0 ? 0 : -1;
}

int NoSpeed(SerialDevice &, uint32_t) { return -1; }
int NoLineControl(SerialDevice &, int, int, int) { return -1; }
int NoModemControl(SerialDevice &, uint8_t, uint8_t) { return -1; }
int NoSetDcb(SerialDevice &, const uint8_t *) { return -1; }
int NoGetDcb(SerialDevice &, uint8_t *) { return -1; }
int NoRequest(SerialDevice &) { return -1; }

}

const SerialOps AdoptedSerial = {
    "descriptor",
    AdoptedOpen, AdoptedClose, AdoptedRead, AdoptedWrite, AdoptedWaiting, AdoptedWaitInput,
    SerialWake, NoSpeed, NoLineControl, NoModemControl, NoSetDcb, NoGetDcb, NoRequest, NoRequest,
    NoRequest, AdoptedBreak, AdoptedFlush, SerialSetBlocking, SerialWaitRoom, nullptr,
};

void SerialAdopt(SerialDevice &dev, int fd)
{
    dev.ops = &AdoptedSerial;
    dev.fd = fd;
    dev.wakeFd = -1;
}
