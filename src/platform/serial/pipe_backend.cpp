// The named-pipe link: a client of a Unix-domain stream socket that another program created.
// Only the data operations apply; the line requests fail, as they would on a pipe.
#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "platform/serial/modem_lines.h"
#include "platform/fs/paths.h"
#include "platform/serial/serial.h"
#include "platform/serial/backend_common.h"
#include "platform/net/socket.h"

namespace {

int PipeOpen(SerialDevice &dev, const char *name)
{
    std::string path = PipePath(name);
    if (path.empty())
        return -1;
    dev.fd = UnixConnect(path.c_str());
    if (dev.fd < 0)
        return -1;
    dev.path = path;
    if (SerialOpenWake(dev) != 0) {
        SerialCloseFds(dev);
        return -1;
    }
    return 0;
}

void PipeClose(SerialDevice &dev) { SerialCloseFds(dev); }

long PipeRead(SerialDevice &dev, uint8_t *buf, size_t n)
{
    ssize_t r = recv(dev.fd, buf, n, MSG_DONTWAIT);
    if (r < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    return r;
}

long PipeWrite(SerialDevice &dev, const uint8_t *buf, size_t n)
{
    // MSG_NOSIGNAL: a server that went away costs the bytes, not the process.
    return SerialWriteAll(dev, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int PipeWaiting(SerialDevice &dev, long *count)
{
    int n = 0;
    if (ioctl(dev.fd, FIONREAD, &n) != 0)
        return SERIAL_FAILED;
    *count = n;
    if (n > 0)
        return SERIAL_OK;  // what the server sent before leaving is still delivered
    // Peek to tell "connected, nothing sent" from the end of the stream.
    uint8_t probe;
    ssize_t r = recv(dev.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0)
        return ioctl(dev.fd, FIONREAD, &n) == 0 ? (*count = n, SERIAL_OK) : SERIAL_FAILED;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return SERIAL_OK;
    return SERIAL_PEER_GONE;
}

int PipeWaitInput(SerialDevice &dev, int timeoutMs) { return SerialWaitInput(dev, timeoutMs, POLLRDHUP); }

// A network modem behind the pipe says where its carrier is; any other server has none to tell.
int PipeModemStatus(SerialDevice &dev) { return ReadModemLines(dev.path); }

int NoSpeed(SerialDevice &, uint32_t) { return -1; }
int NoLineControl(SerialDevice &, int, int, int) { return -1; }
int NoModemControl(SerialDevice &, uint8_t, uint8_t) { return -1; }
int NoSetDcb(SerialDevice &, const uint8_t *) { return -1; }
int NoGetDcb(SerialDevice &, uint8_t *) { return -1; }
int NoRequest(SerialDevice &) { return -1; }
int NoBreak(SerialDevice &, int) { return -1; }
int NoFlush(SerialDevice &, int) { return -1; }

}

const SerialOps PipeSerial = {
    "pipe",
    PipeOpen, PipeClose, PipeRead, PipeWrite, PipeWaiting, PipeWaitInput, SerialWake,
    NoSpeed, NoLineControl, NoModemControl, NoSetDcb, NoGetDcb, NoRequest, NoRequest, PipeModemStatus,
    NoBreak, NoFlush, SerialSetBlocking, SerialWaitRoom, nullptr,
};
