// The line as the transfer engine sees it: block reads with a wait, buffered block writes,
// purge, carrier and break. The engine runs over the port in the program and over a plain
// descriptor (pty, socket) in tests and benchmarks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/serial/serial.h"

class XferLine {
public:
    virtual ~XferLine() = default;
    // Up to n bytes; waits at most waitMs for the first one. 0 on time-out, -1 when the line
    // is gone for good.
    virtual long Read(uint8_t *buf, size_t n, int waitMs) = 0;
    // Bytes that can be read at once without waiting (a lower bound is fine).
    virtual long Available() = 0;
    // Writes all n bytes (blocking); false on a write failure.
    virtual bool Write(const uint8_t *buf, size_t n) = 0;
    // Drops whatever the driver holds in both directions.
    virtual void Purge() = 0;
    virtual bool Carrier() = 0;
    virtual void SendBreak(int ms) = 0;
    // 8 data bits, no parity, 1 stop bit for a ZMODEM transfer; back to the user's settings.
    virtual void SetTransferFraming() {}
    virtual void RestoreFraming() {}
    // Raw modes back after the peer's start-up may have changed them (see KeepLineRaw).
    virtual void KeepRawModes() {}
    // A transfer starts and ends on the line: it is the line's only reader meanwhile.
    virtual void BeginTransfer() {}
    virtual void EndTransfer() {}
};

// A line over a file descriptor that stays owned by the caller. A pty or socket has no
// carrier line: carrier is reported up until the peer hangs up.
class FdLine : public XferLine {
public:
    explicit FdLine(int fd);
    long Read(uint8_t *buf, size_t n, int waitMs) override;
    long Available() override;
    bool Write(const uint8_t *buf, size_t n) override;
    void Purge() override;
    bool Carrier() override { return !hungUp_; }
    void SendBreak(int ms) override;
    int Fd() const { return device_.fd; }

private:
    SerialDevice device_;
    bool hungUp_ = false;
};
