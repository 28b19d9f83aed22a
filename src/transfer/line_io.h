// The engine's line primitives: buffered byte readers with time-outs, buffered writes, the
// cancel sequence, the attention string and the transfer counters behind the rate.
#pragma once
#include <cstddef>
#include <cstdint>

class XferLine;

void XferAttachLine(XferLine *line);
XferLine *XferCurrentLine();

// max(tenths, 20) / 10 whole seconds.
int TimeoutSeconds(int tenths);

// Next byte (0-255) or -2 on time-out; checks carrier, keyboard and the termination request.
int GetByteRx(int tenths);
// The sender's reader: as GetByteRx without carrier checks; -1 for a burst after a wait.
int GetByteTx(int tenths);

// The buffered input not yet taken, for readers that scan it in place; LineConsume(n) takes
// n of those bytes (counted as read).
const uint8_t *LineBuffered(size_t &count);
void LineConsume(size_t n);
// Puts back the byte the last reader took from the buffered input.
void LineUnread();

// Bytes that can be taken now without waiting.
long LineReceivedCount();
void DrainInput();
// Driver buffers flushed both ways and the waiting input discarded.
void LineFlushPort();

void LineSendByte(uint8_t b);
void LineSendBlock(const uint8_t *buf, size_t n);
// Pushes buffered output to the line.
void LineFlushOutput();

void SendCancel();
void SendAttention(const char *attention);

// Transfer counters: totals moved on the line since the reset, and the rates with a base
// (the engine's overhead counter) taken off.
void XferResetCounters();
long XferReceiveCps(long base);
long XferSendCps(long base);
long LineTotalReceived();
long LineTotalSent();
