// Pieces shared by the descriptor-based serial backends (termios and Unix socket).
#pragma once
#include "platform/serial.h"

// Opens the wake descriptor of the device; 0, or -1.
int SerialOpenWake(SerialDevice &dev);
void SerialCloseFds(SerialDevice &dev);
int SerialWaitInput(SerialDevice &dev, int timeoutMs, short extraEvents);
void SerialWake(SerialDevice &dev);
int SerialSetBlocking(SerialDevice &dev, int blocking);

// Writes all n bytes, waiting for room; gives up only on an error or when the device closes.
// sendFlags != 0 uses send() with those flags (sockets), else write().
long SerialWriteAll(SerialDevice &dev, const uint8_t *buf, size_t n, int sendFlags);

// Whether the descriptor takes bytes now or within timeoutMs: 1 yes, 0 not in time (the far end
// does not read, or a received XOFF holds the line).
int SerialWaitRoom(SerialDevice &dev, int timeoutMs);

// Sets a bit rate termios has no constant for; 0, or -1.
int SerialSetCustomSpeed(int fd, uint32_t bitsPerSecond);
