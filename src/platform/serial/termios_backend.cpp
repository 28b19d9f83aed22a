// Real serial lines (and ptys) over termios and the modem-line ioctls.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/serial.h"
#include "platform/serial/backend_common.h"
#include "platform/serial/serial.h"
#include "platform/serial/backend_common.h"
#include "platform/serial/uucp_lock.h"

namespace {

const uint8_t DefaultDcb[DCB_SIZE] = { 100, 0, 100, 0, DCB_HS_DTR_ON, DCB_FL_RTS_ON, 0x05, 0, 0,
                                       0x11, 0x13 };

// While XOFF holds the line, block writes in pieces this small so the hold takes effect soon.
constexpr size_t HeldWriteSlice = 64;

struct SpeedRow { uint32_t bps; speed_t code; };
const SpeedRow Speeds[] = {
    { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 }, { 200, B200 },
    { 300, B300 }, { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 },
    { 4800, B4800 }, { 9600, B9600 }, { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 },
    { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 }, { 500000, B500000 },
    { 576000, B576000 }, { 921600, B921600 }, { 1000000, B1000000 },
};

void SetHeld(SerialDriverState &d, bool held)
{
    {
        std::lock_guard<std::mutex> lock(d.holdMutex);
        d.txHeld = held;
    }
    d.holdChanged.notify_all();
}

// Set by the opening thread, read after it under the link's lock.
std::mutex ReasonMutex;
std::string BusyReason;
std::string Notice;
bool NoticeGiven = false;

void SetBusyReason(const std::string &text)
{
    std::lock_guard<std::mutex> lock(ReasonMutex);
    BusyReason = text;
}

// Lock files that cannot be written are told once; the line is used with flock alone.
void NoteOnce(const std::string &text)
{
    std::lock_guard<std::mutex> lock(ReasonMutex);
    if (NoticeGiven)
        return;
    NoticeGiven = true;
    Notice = text;
}

// Closes what was opened and fails with error.
int FailOpen(SerialDevice &dev, int error)
{
    ReleaseUucpLock(dev.path.c_str());
    SerialCloseFds(dev);
    errno = error;
    return -1;
}

int TermiosOpen(SerialDevice &dev, const char *path)
{
    SetBusyReason("");
    dev.path = path;
    dev.fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (dev.fd < 0)
        return -1;  // EBUSY when another program holds the line exclusively
    // One program per line, or the received data is split between them. flock catches the
    // programs that lock the device this way (and root, whom TIOCEXCL does not stop);
    // TIOCEXCL refuses every later open of the tty.
    if (flock(dev.fd, LOCK_EX | LOCK_NB) != 0)
        return FailOpen(dev, errno == EWOULDBLOCK ? EBUSY : errno);
    // Programs that keep UUCP lock files (minicom, cu) neither flock nor open exclusively.
    std::string problem;
    const int uucp = TakeUucpLock(path, UucpLockDirectory(), problem);
    if (uucp == UUCP_IN_USE) {
        SetBusyReason(problem);
        dev.path.clear();  // the lock is not ours to remove
        return FailOpen(dev, EBUSY);
    }
    if (uucp == UUCP_UNAVAILABLE)
        NoteOnce(problem);
    struct termios tio;
    if (tcgetattr(dev.fd, &tio) != 0)
        return FailOpen(dev, errno);
    (void)ioctl(dev.fd, TIOCEXCL);
    cfmakeraw(&tio);
    // Modem lines are watched by the program, not the kernel: no hang-up of the descriptor when
    // carrier drops, and no DTR drop on close (leaving keeps the call up).
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(HUPCL | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(dev.fd, TCSANOW, &tio) != 0 || SerialOpenWake(dev) != 0)
        return FailOpen(dev, errno);
    std::memcpy(dev.driver.dcb, DefaultDcb, DCB_SIZE);
    dev.driver.swFlowTx = false;
    dev.driver.xonChar = 0x11;
    dev.driver.xoffChar = 0x13;
    SetHeld(dev.driver, false);
    return 0;
}

// The input modes that are not ours: with any of them the line discipline looks at every byte
// (and with IXON takes XON/XOFF out of the data and stops our output on them) instead of
// copying the bytes through. IXOFF is left alone: SetDcb owns it.
constexpr tcflag_t ForeignInputModes = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY | INPCK | IUCLC;
constexpr tcflag_t ForeignLocalModes = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

int TermiosKeepRaw(SerialDevice &dev)
{
    struct termios tio;
    if (tcgetattr(dev.fd, &tio) != 0)
        return -1;
    if (!(tio.c_iflag & ForeignInputModes) && !(tio.c_lflag & ForeignLocalModes) && !(tio.c_oflag & OPOST) &&
        tio.c_cc[VMIN] == 0 && tio.c_cc[VTIME] == 0)
        return 0;
    tio.c_iflag &= ~ForeignInputModes;
    tio.c_lflag &= ~ForeignLocalModes;
    tio.c_oflag &= ~OPOST;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(dev.fd, TCSANOW, &tio) == 0 ? 1 : -1;
}

void TermiosClose(SerialDevice &dev)
{
    ReleaseUucpLock(dev.path.c_str());
    // A pty's far side may outlive us: leave it openable.
    if (dev.fd >= 0)
        (void)ioctl(dev.fd, TIOCNXCL);
    SerialCloseFds(dev);
    SetHeld(dev.driver, false);
}

long TermiosRead(SerialDevice &dev, uint8_t *buf, size_t n)
{
    ssize_t r = read(dev.fd, buf, n);
    if (r < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    SerialDriverState &d = dev.driver;
    if (!d.swFlowTx || r == 0)
        return r;
    // Automatic transmit XON/XOFF: the flow characters steer our output and are not data.
    const uint8_t xon = d.xonChar, xoff = d.xoffChar;
    size_t kept = 0;
    for (ssize_t i = 0; i < r; ++i) {
        if (buf[i] == xoff)
            SetHeld(d, true);
        else if (buf[i] == xon)
            SetHeld(d, false);
        else
            buf[kept++] = buf[i];
    }
    return static_cast<long>(kept);
}

// Waits while a received XOFF holds transmission; false when the device is closing.
bool WaitWhileHeld(SerialDevice &dev)
{
    SerialDriverState &d = dev.driver;
    std::unique_lock<std::mutex> lock(d.holdMutex);
    while (d.swFlowTx && d.txHeld) {
        if (dev.closing)
            return false;
        d.holdChanged.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
}

long TermiosWrite(SerialDevice &dev, const uint8_t *buf, size_t n)
{
    if (!dev.driver.swFlowTx)
        return SerialWriteAll(dev, buf, n, 0);
    size_t done = 0;
    while (done < n) {
        if (!WaitWhileHeld(dev))
            break;
        size_t piece = n - done < HeldWriteSlice ? n - done : HeldWriteSlice;
        long w = SerialWriteAll(dev, buf + done, piece, 0);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done ? static_cast<long>(done) : -1;
}

// The device is gone for good: the far end of a pty closed, or a USB adapter was unplugged.
bool VanishedError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

int TermiosWaiting(SerialDevice &dev, long *count)
{
    int n = 0;
    if (ioctl(dev.fd, FIONREAD, &n) != 0)
        return VanishedError(errno) ? SERIAL_PEER_GONE : SERIAL_FAILED;
    *count = n;
    if (n > 0)
        return SERIAL_OK;  // what came before the hang-up is still delivered
    // CLOCAL keeps a carrier drop from hanging the line up, so a hang-up here means the device
    // itself went away.
    struct pollfd p = { dev.fd, POLLIN, 0 };
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return SERIAL_PEER_GONE;
    return SERIAL_OK;
}

int TermiosWaitInput(SerialDevice &dev, int timeoutMs) { return SerialWaitInput(dev, timeoutMs, 0); }

int TermiosSetSpeed(SerialDevice &dev, uint32_t bps)
{
    for (const SpeedRow &row : Speeds) {
        if (row.bps == bps) {
            struct termios tio;
            if (tcgetattr(dev.fd, &tio) != 0 || cfsetispeed(&tio, row.code) != 0 ||
                cfsetospeed(&tio, row.code) != 0)
                return -1;
            return tcsetattr(dev.fd, TCSANOW, &tio) == 0 ? 0 : -1;
        }
    }
    return bps ? SerialSetCustomSpeed(dev.fd, bps) : -1;
}

int TermiosSetLineControl(SerialDevice &dev, int dataBits, int parityCode, int stopCode)
{
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    if (dataBits < 5 || dataBits > 8 || parityCode < 0 || parityCode > 4 || stopCode < 0 ||
        stopCode > 2)
        return -1;
    struct termios tio;
    if (tcgetattr(dev.fd, &tio) != 0)
        return -1;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= sizes[dataBits - 5];
    switch (parityCode) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;           // odd
    case 2: tio.c_cflag |= PARENB; break;                    // even
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;  // mark
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;           // space
    default: break;
    }
    if (stopCode != 0)  // 1.5 stop bits exist only with 5 data bits; termios offers 2
        tio.c_cflag |= CSTOPB;
    return tcsetattr(dev.fd, TCSANOW, &tio) == 0 ? 0 : -1;
}

int TermiosSetModemControl(SerialDevice &dev, uint8_t onMask, uint8_t offMask)
{
    int raise = 0, lower = 0;
    if (onMask & MCR_DTR) raise |= TIOCM_DTR;
    if (onMask & MCR_RTS) raise |= TIOCM_RTS;
    if (!(offMask & MCR_DTR)) lower |= TIOCM_DTR;
    if (!(offMask & MCR_RTS)) lower |= TIOCM_RTS;
    int ok = 0;
    if (raise && ioctl(dev.fd, TIOCMBIS, &raise) != 0)
        ok = -1;
    if (lower && ioctl(dev.fd, TIOCMBIC, &lower) != 0)
        ok = -1;
    return ok;
}

int TermiosSetDcb(SerialDevice &dev, const uint8_t *dcb)
{
    struct termios tio;
    if (tcgetattr(dev.fd, &tio) != 0)
        return -1;
    SerialDriverState &d = dev.driver;
    std::memcpy(d.dcb, dcb, DCB_SIZE);
    bool hardware = (dcb[DCB_HANDSHAKE] & DCB_HS_CTS_OUT) || (dcb[DCB_FLOW] & DCB_FL_RTS_HANDSHAKE);
    if (hardware)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    // Receive side: the kernel sends XOFF/XON as its buffer fills and drains.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (dcb[DCB_FLOW] & DCB_FL_AUTO_RX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = dcb[DCB_XON];
    tio.c_cc[VSTOP] = dcb[DCB_XOFF];
    if (tcsetattr(dev.fd, TCSANOW, &tio) != 0)
        return -1;
    // Transmit side is ours, so that the hold can be reported and released by hand.
    d.xonChar = dcb[DCB_XON];
    d.xoffChar = dcb[DCB_XOFF];
    d.swFlowTx = (dcb[DCB_FLOW] & DCB_FL_AUTO_TX) != 0;
    if (!d.swFlowTx)
        SetHeld(d, false);
    int lines = 0;
    if (dcb[DCB_HANDSHAKE] & DCB_HS_DTR_ON)
        lines |= TIOCM_DTR;
    if ((dcb[DCB_FLOW] & DCB_FL_RTS_ON) && !hardware)
        lines |= TIOCM_RTS;
    if (lines)
        (void)ioctl(dev.fd, TIOCMBIS, &lines);  // a pty has no lines to raise
    return 0;
}

int TermiosGetDcb(SerialDevice &dev, uint8_t *dcb)
{
    std::memcpy(dcb, dev.driver.dcb, DCB_SIZE);
    // Linux offers no control over the UART FIFO: report no extended hardware buffering.
    dcb[DCB_TIMEOUT_FLAGS] &= static_cast<uint8_t>(~DCB_TO_FIFO_MASK);
    return 0;
}

int TermiosComStatus(SerialDevice &dev)
{
    std::lock_guard<std::mutex> lock(dev.driver.holdMutex);
    return dev.driver.swFlowTx && dev.driver.txHeld ? COMSTATUS_TX_HELD_BY_XOFF : 0;
}

int TermiosStartTransmit(SerialDevice &dev)
{
    SetHeld(dev.driver, false);
    (void)tcflow(dev.fd, TCOON);
    return 0;
}

int TermiosModemStatus(SerialDevice &dev)
{
    int lines = 0;
    if (ioctl(dev.fd, TIOCMGET, &lines) != 0)
        return MODEM_CTS | MODEM_DSR | MODEM_DCD;  // a pty has no modem lines: report carrier
    int status = 0;
    if (lines & TIOCM_CTS) status |= MODEM_CTS;
    if (lines & TIOCM_DSR) status |= MODEM_DSR;
    if (lines & TIOCM_RNG) status |= MODEM_RI;
    if (lines & TIOCM_CAR) status |= MODEM_DCD;
    return status;
}

int TermiosSetBreak(SerialDevice &dev, int on)
{
    return ioctl(dev.fd, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : -1;
}

int TermiosFlush(SerialDevice &dev, int what)
{
    return tcflush(dev.fd, what == SERIAL_FLUSH_INPUT ? TCIFLUSH : TCOFLUSH) == 0 ? 0 : -1;
}

// Blocking mode is asked for when a child program takes the line over; a child that opens the
// device by its name must not be refused, so the tty is exclusive only while we read it.
int TermiosSetBlocking(SerialDevice &dev, int blocking)
{
    (void)ioctl(dev.fd, blocking ? TIOCNXCL : TIOCEXCL);
    return SerialSetBlocking(dev, blocking);
}

}

const SerialOps TermiosSerial = {
    "termios",
    TermiosOpen, TermiosClose, TermiosRead, TermiosWrite, TermiosWaiting, TermiosWaitInput,
    SerialWake, TermiosSetSpeed, TermiosSetLineControl, TermiosSetModemControl, TermiosSetDcb,
    TermiosGetDcb, TermiosComStatus, TermiosStartTransmit, TermiosModemStatus, TermiosSetBreak,
    TermiosFlush, TermiosSetBlocking, SerialWaitRoom, TermiosKeepRaw,
};

std::string SerialBusyReason()
{
    std::lock_guard<std::mutex> lock(ReasonMutex);
    return BusyReason;
}

std::string TakeSerialNotice()
{
    std::lock_guard<std::mutex> lock(ReasonMutex);
    std::string text;
    text.swap(Notice);
    return text;
}

namespace {
std::string DeviceOverride;  // set once at start-up, before any thread opens a port
}

void SetSerialDeviceOverride(const char *path)
{
    DeviceOverride = path ? path : "";
}

const char *SerialDevicePath(int port, char *buf, size_t size)
{
    if (!buf || size == 0)
        return "";
    buf[0] = '\0';
    if (port < 1 || port > 8)
        return buf;
    char var[8];
    std::snprintf(var, sizeof var, "VR_COM%d", port);
    const char *chosen = DeviceOverride.empty() ? std::getenv(var) : DeviceOverride.c_str();
    if (chosen && *chosen)
        std::snprintf(buf, size, "%s", chosen);
    else
        std::snprintf(buf, size, "/dev/ttyS%d", port - 1);
    return buf;
}
