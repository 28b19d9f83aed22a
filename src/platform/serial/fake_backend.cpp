/*
 * A fake serial backend in which every fake device shares the one FakeLine, whose mutex guards all
 * its fields. Each operation logs its request under that mutex, records written bytes in wire and
 * hands out input queued by Feed. FakeWaitInput sleeps on inputArrived. Feed, FakeWake and
 * FakeClose notify it after changing the state its predicate tests. Tests read the results back
 * with TakeLog and TakeWire.
 */
#include "platform/serial/fake_backend.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/serial/serial.h"

FakeSerialLine FakeLine;

void FakeSerialLine::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
    wire.clear();
    input.clear();
    failOpen = false;
    openError = EACCES;
    isOpen = false;
    wakeRequested = false;
    modemStatus = 0xB0;
    comStatus = 0;
    fifoBits = 0;
    // The same block as the header's initializer, so Reset returns the line to its freshly
    // constructed state.
    const uint8_t fresh[11] = { 100, 0, 100, 0, 0x01, 0x40, 0x05, 0, 0, 0x11, 0x13 };
    std::memcpy(dcb, fresh, sizeof dcb);
}

void FakeSerialLine::Feed(const void *data, size_t n)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint8_t *p = static_cast<const uint8_t *>(data);
        input.insert(input.end(), p, p + n);
    }
    // Notified after the lock is released, so a woken waiter does not block on the mutex at once.
    inputArrived.notify_all();
}

void FakeSerialLine::Note(const std::string &line)
{
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(line);
}

std::vector<std::string> FakeSerialLine::TakeLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    // Swapping hands over everything logged so far and leaves the log empty for the next check.
    out.swap(log);
    return out;
}

std::vector<uint8_t> FakeSerialLine::TakeWire()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint8_t> out;
    out.swap(wire);
    return out;
}

namespace {

std::string Hex(const uint8_t *p, size_t n)
{
    std::string s;
    // Four bytes hold " XX" plus the terminator; only the first byte is written without a leading
    // space.
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

void Log(const std::string &line)
{
    FakeLine.log.push_back(line);  // caller holds the mutex
}

int FakeOpen(SerialDevice &dev, const char *path)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    // Logged before the failure check, so a refused open still shows in the log.
    Log(std::string("open ") + path);
    if (FakeLine.failOpen) {
        errno = FakeLine.openError;
        return -1;
    }
    FakeLine.isOpen = true;
    dev.fd = 1000;  // never used as a descriptor; marks the device open
    return 0;
}

void FakeClose(SerialDevice &dev)
{
    {
        std::lock_guard<std::mutex> lock(FakeLine.mutex);
        Log("close");
        FakeLine.isOpen = false;
        dev.fd = -1;
    }
    // Wakes a FakeWaitInput waiter, whose predicate treats a closed line as ready.
    FakeLine.inputArrived.notify_all();
}

long FakeRead(SerialDevice &, uint8_t *buf, size_t n)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    size_t k = 0;
    // Never waits: returns 0 when no input is queued, otherwise up to n bytes in the order Feed
    // queued them.
    while (k < n && !FakeLine.input.empty()) {
        buf[k++] = FakeLine.input.front();
        FakeLine.input.pop_front();
    }
    return static_cast<long>(k);
}

long FakeWrite(SerialDevice &, const uint8_t *buf, size_t n)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("write " + Hex(buf, n));
    FakeLine.wire.insert(FakeLine.wire.end(), buf, buf + n);
    return static_cast<long>(n);
}

int FakeWaiting(SerialDevice &, long *count)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    *count = static_cast<long>(FakeLine.input.size());
    return SERIAL_OK;
}

int FakeWaitInput(SerialDevice &dev, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(FakeLine.mutex);
    // Ready when input is queued, a wake was asked for or the line is closed, so a wait on a
    // closed line returns at once.
    auto inputOrWake = [&] { return !FakeLine.input.empty() || FakeLine.wakeRequested || !FakeLine.isOpen; };
    bool ready = true;
    // With no limit the wait ends only when the predicate holds, so the result is then always 1.
    if (timeoutMs < 0)
        FakeLine.inputArrived.wait(lock, inputOrWake);
    else
        ready = FakeLine.inputArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), inputOrWake);
    // Cleared whatever the outcome, so one FakeWake ends one wait.
    FakeLine.wakeRequested = false;
    return ready ? 1 : 0;
}

void FakeWake(SerialDevice &)
{
    {
        std::lock_guard<std::mutex> lock(FakeLine.mutex);
        FakeLine.wakeRequested = true;
    }
    FakeLine.inputArrived.notify_all();
}

int FakeSetSpeed(SerialDevice &, uint32_t bps)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("speed " + std::to_string(bps));
    return 0;
}

int FakeSetLineControl(SerialDevice &, int dataBits, int parityCode, int stopCode)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("line " + std::to_string(dataBits) + " " + std::to_string(parityCode) + " " +
        std::to_string(stopCode));
    return 0;
}

int FakeSetModemControl(SerialDevice &, uint8_t onMask, uint8_t offMask)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    uint8_t masks[2] = { onMask, offMask };
    Log("modem " + Hex(masks, 2));
    return 0;
}

int FakeSetDcb(SerialDevice &, const uint8_t *dcb)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("setdcb " + Hex(dcb, 11));
    std::memcpy(FakeLine.dcb, dcb, 11);
    return 0;
}

int FakeGetDcb(SerialDevice &, uint8_t *dcb)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("getdcb");
    std::memcpy(dcb, FakeLine.dcb, 11);
    // Puts fifoBits into bits 3-4 of the reported time-out flags and keeps the stored block's
    // other bits: stored 0x05 with fifoBits 0x18 reads back as 0x1D.
    dcb[DCB_TIMEOUT_FLAGS] = static_cast<uint8_t>((dcb[DCB_TIMEOUT_FLAGS] & ~DCB_TO_FIFO_MASK) |
                                                  (FakeLine.fifoBits & DCB_TO_FIFO_MASK));
    return 0;
}

int FakeComStatus(SerialDevice &)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("comstatus");
    return FakeLine.comStatus;
}

int FakeStartTransmit(SerialDevice &)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("starttx");
    // Clears only the XOFF-hold bit that a test set in comStatus.
    FakeLine.comStatus &= ~COMSTATUS_TX_HELD_BY_XOFF;
    return 0;
}

int FakeModemStatus(SerialDevice &)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("modemin");
    return FakeLine.modemStatus;
}

int FakeSetBreak(SerialDevice &, int on)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log(on ? "break on" : "break off");
    return 0;
}

int FakeFlush(SerialDevice &, int what)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log(what == SERIAL_FLUSH_INPUT ? "flush in" : "flush out");
    // Only an input flush drops queued input; any other value is logged as an output flush and
    // leaves wire untouched.
    if (what == SERIAL_FLUSH_INPUT)
        FakeLine.input.clear();
    return 0;
}

int FakeSetBlocking(SerialDevice &, int blocking)
{
    std::lock_guard<std::mutex> lock(FakeLine.mutex);
    Log("blocking " + std::to_string(blocking));
    return 0;
}

// The fake line always has room; its writes are recorded, never held.
int FakeWaitRoom(SerialDevice &, int) { return 1; }

}

// Entries follow the field order of SerialOps; keepRaw is null because the fake line has no
// termios modes.
const SerialOps FakeSerial = {
    "fake",
    FakeOpen, FakeClose, FakeRead, FakeWrite, FakeWaiting, FakeWaitInput, FakeWake,
    FakeSetSpeed, FakeSetLineControl, FakeSetModemControl, FakeSetDcb, FakeGetDcb, FakeComStatus,
    FakeStartTransmit, FakeModemStatus, FakeSetBreak, FakeFlush, FakeSetBlocking, FakeWaitRoom, nullptr,
};
