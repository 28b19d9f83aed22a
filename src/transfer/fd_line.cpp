/*
 * Implements XferLine over a descriptor adopted into a serial device, going through the device's
 * ops table for each operation.
 */
#include "transfer/xfer_line.h"

#include "platform/thread/sync.h"

FdLine::FdLine(int fd) { SerialAdopt(device_, fd); }

long FdLine::Read(uint8_t *buf, size_t n, int waitMs)
{
    if (hungUp_)
        return -1;
    const SerialOps &ops = *device_.ops;
    int ready = ops.waitInput(device_, waitMs);
    // Zero (nothing arrived within waitMs) or a negative error goes straight back to the caller.
    if (ready <= 0)
        return ready;
    long got = ops.read(device_, buf, n);
    // After a failed read the line counts as hung up, and every later Read returns -1 without
    // touching the device.
    if (got < 0)
        hungUp_ = true;
    return got;
}

long FdLine::Available()
{
    long n = 0;
    return device_.ops->waiting(device_, &n) == SERIAL_OK ? n : 0;
}

bool FdLine::Write(const uint8_t *buf, size_t n)
{
    // A zero-length write succeeds without a call; a short write counts as failure.
    return n == 0 || device_.ops->write(device_, buf, n) == static_cast<long>(n);
}

void FdLine::Purge()
{
    device_.ops->flush(device_, SERIAL_FLUSH_OUTPUT);
    device_.ops->flush(device_, SERIAL_FLUSH_INPUT);
}

void FdLine::SendBreak(int ms)
{
    if (device_.ops->setBreak(device_, 1) != 0)
        return;
    SleepMs(ms);
    device_.ops->setBreak(device_, 0);
}
