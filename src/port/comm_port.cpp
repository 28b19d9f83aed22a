// Opening and closing the link and the device requests on it.
#include "port/comm_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "config/config_record.h"
#include "platform/fs/paths.h"
#include "platform/serial/serial.h"
#include "platform/thread/sync.h"
#include "platform/fs/paths.h"
#include "platform/serial/serial.h"
#include "platform/thread/sync.h"
#include "platform/serial/device_watch.h"
#include "port/comm_device.h"
#include "port/device_return.h"

CommLink CommPort;
const SerialOps *SerialBackend = &TermiosSerial;
const SerialOps *PipeBackend = &PipeSerial;
void (*PortSleep)(int ms) = SleepMs;

SerialDevice LinkDevice;
std::shared_mutex LinkLock;
ReceiveQueue LinkQueue;
std::atomic<uint64_t> LinkBytesSent{0};
std::atomic<uint64_t> LinkOpenings{0};

namespace {

// The full pipe name the link was opened with; DeviceName keeps only what fits.
std::string OpenedPipeName;
// The serial device path of the opening and the stable names that lead to it: where it may
// come back after it vanished.
std::vector<std::string> OpenedDeviceNames;

// Why the last opening failed, for the start screen and the commands that reopen.
std::mutex ProblemMutex;
std::string OpenProblem;

void SetOpenProblem(const std::string &text)
{
    std::lock_guard<std::mutex> lock(ProblemMutex);
    OpenProblem = text;
}

// The settings of the last OpenPort, for reopening a device that vanished. The watch for a
// returning device applies them from its own thread, so they hold the flow-control choice too
// rather than reading Config, which the setup menus may be changing meanwhile.
struct LineSettings { long speed; int parity, dataBits, stopBits; bool rtsCts; };
LineSettings LastSettings{0, 0, 8, 1, false};

std::string ConfiguredPipeName()
{
    return std::string(Config.PipeName, strnlen(Config.PipeName, sizeof Config.PipeName));
}

bool Serial() { return CommPort.IsPipe == 0; }

// Parity as the driver codes it: none 0, odd 1, even 2.
int ParityCode(int parity)
{
    switch (parity) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

int StopCode(int stopBits) { return stopBits == 2 ? 2 : 0; }

void CloseDevice()
{
    LinkDevice.closing = true;
    {
        std::shared_lock<std::shared_mutex> lock(LinkLock);
        if (LinkDeviceOpen())
            LinkDevice.ops->wake(LinkDevice);
    }
    {
        std::unique_lock<std::shared_mutex> lock(LinkLock);
        if (LinkDeviceOpen())
            LinkDevice.ops->close(LinkDevice);
        LinkDevice.fd = -1;
        LinkDevice.closing = false;
    }
    NoteLinkStateChange();
}

// 0, or the errno of the failed opening.
int OpenDevice(const SerialOps *ops, const char *path)
{
    int error = 0;
    {
        std::unique_lock<std::shared_mutex> lock(LinkLock);
        LinkDevice.ops = ops;
        LinkDevice.fd = -1;
        ++LinkOpenings;
        errno = 0;
        if (ops->open(LinkDevice, path) != 0) {
            error = errno ? errno : EIO;
            LinkDevice.fd = -1;
        }
    }
    NoteLinkStateChange();
    return error;
}

std::string DescribeOpenFailure(const char *path, int error)
{
    if (error == EBUSY && !SerialBusyReason().empty())
        return SerialBusyReason();
    if (error == EBUSY)
        return std::string(CommPort.DeviceName) + " (" + path + ") is in use by another program";
    return std::string(path) + ": " + std::strerror(error);
}

void Reopen(int port)
{
    StopReturnWatch();
    if (CommPort.OpenNumber != 0 || LinkDeviceOpen())
        ClosePort();
    bool pipe = port == 9;
    if (pipe) {
        OpenedPipeName = ConfiguredPipeName();
        std::snprintf(CommPort.DeviceName, sizeof CommPort.DeviceName, "%s", OpenedPipeName.c_str());
    } else {
        std::snprintf(CommPort.DeviceName, sizeof CommPort.DeviceName, "COM%d", port);
    }
    CommPort.IsPipe = pipe;
    CommPort.PipeUp = 0;
    CommPort.LineGone = 0;

    bool ok = false;
    std::string problem;
    if (pipe) {
        int error = OpenDevice(PipeBackend, OpenedPipeName.c_str());
        ok = error == 0;
        if (!ok)
            problem = DescribeOpenFailure(PipePath(OpenedPipeName.c_str()).c_str(), error);
    } else if (port >= 1 && port <= 8) {
        char path[256];
        SerialDevicePath(port, path, sizeof path);
        int error = OpenDevice(SerialBackend, path);
        ok = error == 0;
        if (!ok)
            problem = DescribeOpenFailure(path, error);
        std::vector<std::string> names = {path};
        for (const std::string &name : StableDeviceNames(path))
            names.push_back(name);
        std::unique_lock<std::shared_mutex> lock(LinkLock);
        OpenedDeviceNames = std::move(names);
    } else {
        problem = "There is no communications port " + std::to_string(port);
    }
    SetOpenProblem(problem);
    CommPort.OpenNumber = ok ? port : 0;
    CommPort.PipeUp = ok && pipe;
    NoteLinkStateChange();
}

}

void OpenPort(int port, long speed, int parity, int dataBits, int stopBits)
{
    // The watch for a vanished device must not reopen it while the line is set up here.
    StopReturnWatch();
    LastSettings = {speed, parity, dataBits, stopBits, Config.RtsCts != 0};
    bool reopen = port != CommPort.OpenNumber || CommPort.LineGone ||
                  (port == 9 && (OpenedPipeName != ConfiguredPipeName() || !CommPort.PipeUp));
    if (reopen)
        Reopen(port);
    if (port == 9 || CommPort.OpenNumber == 0)
        return;

    ApplyLastLineSettings();
}

namespace {
int CheckCtsFor(bool wanted);
}

void ApplyLastLineSettings()
{
    const LineSettings last = LastSettings;
    uint32_t bps = last.speed > 0 ? static_cast<uint32_t>(last.speed) : 0;
    WithLink([&](SerialDevice &d, const SerialOps &ops) { return ops.setSpeed(d, bps); });
    WithLink([&](SerialDevice &d, const SerialOps &ops) {
        return ops.setLineControl(d, last.dataBits, ParityCode(last.parity), StopCode(last.stopBits));
    });
    RaiseDtr();
    CommPort.RtsCtsActive = last.rtsCts;
    ApplyFlowControl();
    (void)CheckCtsFor(last.rtsCts);
    (void)EnableFifo();
}

int KeepLineRaw()
{
    return static_cast<int>(WithLink([](SerialDevice &d, const SerialOps &ops) -> long {
        return ops.keepRaw ? ops.keepRaw(d) : 0;
    }));
}

void ClosePort()
{
    StopReturnWatch();
    CloseDevice();
    CommPort.OpenNumber = 0;
    CommPort.PipeUp = 0;
    CommPort.LineGone = 0;
    NoteLinkStateChange();
}

std::string PortOpenProblem()
{
    std::lock_guard<std::mutex> lock(ProblemMutex);
    return OpenProblem;
}

void DropVanishedDevice(uint64_t opening)
{
    std::vector<std::string> names;
    {
        std::unique_lock<std::shared_mutex> lock(LinkLock);
        if (opening != LinkOpenings || !LinkDeviceOpen())
            return;
        names = OpenedDeviceNames;
        // The number stays, so the status line still names the port and a reopen knows which.
        CommPort.LineGone = 1;
        LinkDevice.ops->close(LinkDevice);
        LinkDevice.fd = -1;
    }
    NoteLinkStateChange();
    if (!CommPort.IsPipe)
        StartReturnWatch(names);
}

int PortHandle()
{
    std::shared_lock<std::shared_mutex> lock(LinkLock);
    return LinkDeviceOpen() ? LinkDevice.fd : -1;
}

void ApplyFlowControl()
{
    if (!Serial())
        return;
    bool rtsCts = CommPort.RtsCtsActive != 0;
    uint8_t dcb[DCB_SIZE] = {
        100, 0,                                   // write time-out
        100, 0,                                   // read time-out
        static_cast<uint8_t>(rtsCts ? DCB_HS_DTR_ON | DCB_HS_CTS_OUT : DCB_HS_DTR_ON),
        static_cast<uint8_t>((rtsCts ? DCB_FL_RTS_HANDSHAKE : DCB_FL_RTS_ON) |
                             (CommPort.XonXoffActive ? DCB_FL_AUTO_TX | DCB_FL_AUTO_RX : 0)),
        0x05,                                     // no write time-out, wait-for-something read
        0, 0,                                     // error and break replacement
        0x11, 0x13,                               // XON, XOFF
    };
    WithLink([&](SerialDevice &d, const SerialOps &ops) { return ops.setDcb(d, dcb); });
}

namespace {

// With the RTS/CTS handshake wanted: on while CTS answers, else off (0).
int CheckCtsFor(bool wanted)
{
    CommPort.RtsCtsActive = wanted;
    if (!Serial())
        return 1;
    ApplyFlowControl();
    PortSleep(50);
    if (GetModemStatus() & MODEM_CTS)
        return 1;
    PortSleep(250);
    if (GetModemStatus() & MODEM_CTS)
        return 1;
    CommPort.RtsCtsActive = 0;
    ApplyFlowControl();
    return 0;
}

}

int CheckCts()
{
    return CheckCtsFor(Config.RtsCts != 0);
}

namespace {

// Reads the DCB; false for a pipe or when the request fails.
bool GetDcb(uint8_t *dcb)
{
    if (!Serial())
        return false;
    return WithLink([&](SerialDevice &d, const SerialOps &ops) { return ops.getDcb(d, dcb); }) == 0;
}

void SetFifoBits(uint8_t *dcb, uint8_t bits)
{
    dcb[DCB_TIMEOUT_FLAGS] = static_cast<uint8_t>((dcb[DCB_TIMEOUT_FLAGS] & ~DCB_TO_FIFO_MASK) | bits);
    WithLink([&](SerialDevice &d, const SerialOps &ops) { return ops.setDcb(d, dcb); });
}

}

int EnableFifo()
{
    uint8_t dcb[DCB_SIZE];
    if (!GetDcb(dcb) || (dcb[DCB_TIMEOUT_FLAGS] & DCB_TO_FIFO_MASK) == 0)
        return 0;  // no extended hardware buffering to switch on
    if (CommPort.NoFifo) {
        DisableFifo();
        return 0;
    }
    SetFifoBits(dcb, DCB_TO_FIFO_AUTO);
    return 1;
}

void DisableFifo()
{
    uint8_t dcb[DCB_SIZE];
    if (!GetDcb(dcb) || (dcb[DCB_TIMEOUT_FLAGS] & DCB_TO_FIFO_MASK) == 0)
        return;
    SetFifoBits(dcb, DCB_TO_FIFO_OFF);
}

void SetXonXoff(int flag)
{
    CommPort.XonXoffActive = flag != 0;
    ApplyFlowControl();
}

int GetXonXoff() { return CommPort.XonXoffActive; }

void RaiseDtr()
{
    if (Serial())
        WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.setModemControl(d, 0x01, 0xFF); });
}

void LowerDtr()
{
    if (Serial())
        WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.setModemControl(d, 0x00, 0xFE); });
}

int GetModemStatus()
{
    if (CommPort.IsPipe) {
        if (!CommPort.PipeUp)
            return 0x31;
        // Carrier while connected, unless the server is a modem that publishes its lines.
        long lines = WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.modemStatus(d); });
        return lines < 0 ? 0xB1 : static_cast<int>(lines & 0xFF);
    }
    if (CommPort.OpenNumber == 0)
        return 0;
    long status = WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.modemStatus(d); });
    return status < 0 ? 0 : static_cast<int>(status & 0xFF);
}

int XoffReceived()
{
    if (CommPort.IsPipe || CommPort.OpenNumber == 0)
        return 0;
    long status = WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.comStatus(d); });
    if (status >= 0)
        CommPort.XoffHeld = (status & COMSTATUS_TX_HELD_BY_XOFF) != 0;
    return CommPort.XoffHeld;
}

void ResumeTransmit()
{
    if (!Serial())
        return;
    CommPort.XoffHeld = 0;
    WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.startTransmit(d); });
}

void SendBreak()
{
    if (!Serial())
        return;
    WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.setBreak(d, 1); });
    PortSleep(250);
    WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.setBreak(d, 0); });
}

int HangUp()
{
    if (CommPort.IsPipe) {
        // A network modem behind the pipe (it publishes its lines) ends the call when its
        // caller goes and answers the next connection in command mode: connected again at
        // once, the link is as a modem's after ATH. Another server's hang-up is the disconnect.
        const bool modemServer =
            CommPort.PipeUp && WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.modemStatus(d); }) >= 0;
        CommPort.PipeUp = 0;
        CloseDevice();  // OpenNumber stays 9, so the next OpenPort(9) connects again
        if (modemServer)
            Reopen(9);
        return 1;
    }
    if (CommPort.LineGone) {
        const LineSettings last = LastSettings;
        OpenPort(CommPort.OpenNumber, last.speed, last.parity, last.dataBits, last.stopBits);
    }
    LowerDtr();
    PortSleep(250);
    RaiseDtr();
    return (GetModemStatus() & MODEM_DCD) ? 0 : 1;
}

void FlushPort()
{
    WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.flush(d, SERIAL_FLUSH_OUTPUT); });
    WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.flush(d, SERIAL_FLUSH_INPUT); });
    // Bounded, so that a peer that never stops sending cannot keep us here.
    for (int round = 0; round < 64 && PollReceived() > 0; ++round)
        LinkQueue.Clear();
}

void ResetPortState()
{
    SerialBackend = &TermiosSerial;
    PipeBackend = &PipeSerial;
    PortSleep = SleepMs;
}
