// The engine's line primitives: buffered byte readers with time-outs, buffered writes, the
// cancel sequence, the attention string and the transfer counters behind the rate.
#pragma once
#include <cstddef>
#include <cstdint>

class XferLine;

void XferAttachLine(XferLine *line);
XferLine *XferCurrentLine();
// The sender has started (its first frame is here): a pty's far end may have changed our line's
// modes on its way in, which would make the kernel look at every byte we receive.
void LineKeepRawModes();

// Milliseconds on the steady clock, for the engine's own waits and intervals.
long long LineClockMs();

// max(tenths, 20) / 10 whole seconds.
int TimeoutSeconds(int tenths);

// Next byte (0-255) or -2 on time-out; checks carrier, keyboard and the termination request.
int GetByteRx(int tenths);
// As GetByteRx with a limit in milliseconds instead of the whole-second time-outs.
int GetByteWithin(int ms);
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
// Room for up to n bytes (n at most half the output buffer) at the end of the output buffer,
// for encoders that write there directly; LineOutputCommit(k) sends the k bytes put there.
uint8_t *LineOutputSpace(size_t n);
void LineOutputCommit(size_t k);
// Pushes buffered output to the line.
void LineFlushOutput();

void SendCancel();
// Writes the attention string: 0xDD sends a break, 0xDE pauses a second. The pauses and
// breaks of one string take AttentionTimeCapMs at most.
void SendAttention(const char *attention);
constexpr int AttentionTimeCapMs = 3000;
// A pause that ESC, a lost carrier and the termination signal end at once (they cancel the
// transfer as they do while waiting for a byte).
void LinePause(int ms);

// Transfer counters: totals moved on the line since the reset, and the rates with a base
// (the engine's overhead counter) taken off.
void XferResetCounters();
long XferReceiveCps(long base);
long XferSendCps(long base);
long LineTotalReceived();
long LineTotalSent();
