// The program's one communications link: COM1-COM8 or the named pipe (port 9), its device
// settings, the receive queue fed by the port reader, and the send operations.
//
// Threads: the port reader runs PortReaderLoop(); consumers (the receive thread, the transfer
// engine, the dialer, scripts) take bytes with ReadReceived/ReceiveByte and may block in
// WaitReceived instead of polling. Everything else is called from the thread that owns the
// link at the time (the gates of the session decide who that is).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct SerialOps;

struct CommLink {
    std::atomic<int> OpenNumber{0};      // 0 closed, 1-8 COM1-COM8, 9 named pipe
    char DeviceName[88] = {};            // "COM%d", or the pipe name (first 87 characters)
    std::atomic<int> IsPipe{0};
    std::atomic<int> PipeUp{0};          // the pipe is open and was connected at the last look
    std::atomic<int> RtsCtsActive{0};
    std::atomic<int> XonXoffActive{0};
    std::atomic<int> XoffHeld{0};        // transmission held by a received XOFF
    std::atomic<int> NoFifo{0};          // "NOFIFO" on the command line
    std::atomic<int> LineGone{0};        // the device vanished under us: carrier is lost until
                                         // the next opening or hang-up opens it again
};

extern CommLink CommPort;

// Backends of the two kinds of link; tests point SerialBackend at FakeSerial.
extern const SerialOps *SerialBackend;   // COM1-COM8, TermiosSerial by default
extern const SerialOps *PipeBackend;     // port 9, PipeSerial by default
// Every pause the link makes (pacing, DTR drop, break, CTS wait) goes through this.
extern void (*PortSleep)(int ms);

// The real back ends and sleep again (tests put fakes there); an open port stays open.
void ResetPortState();

// Opening and settings. Settings that are not arguments come from Config (RtsCts, PipeName).
void OpenPort(int port, long speed, int parity, int dataBits, int stopBits);
void ClosePort();
// Why the last opening left the link closed, e.g. "/dev/ttyS1: Permission denied" or
// "COM2 (/dev/ttyS1) is in use by another program"; "" after a successful opening.
std::string PortOpenProblem();

// Told (from the watching thread) when a serial device that vanished is back and open again,
// with the path it came back at; set by the wiring.
extern void (*PortDeviceReturned)(const char *path);
// Gives the open line the settings of the last OpenPort: speed, framing, DTR, flow control.
void ApplyLastLineSettings();
void ApplyFlowControl();
// Puts the line's raw modes back when the program at a pty's far end changed them (a sender's
// tcsetattr on the master lands on our side); 1 when it had to. Cheap enough for every header.
int KeepLineRaw();
[[nodiscard]] int CheckCts();
int EnableFifo();
void DisableFifo();
void SetXonXoff(int flag);
int GetXonXoff();
void RaiseDtr();
void LowerDtr();
int GetModemStatus();            // 0x10 CTS, 0x20 DSR, 0x40 RI, 0x80 DCD
int XoffReceived();
void ResumeTransmit();
void SendBreak();
int HangUp();                    // 1 when carrier is gone; reopens a vanished device
void FlushPort();
// Descriptor of the open link for a child program ("%3"), or -1.
int PortHandle();

// The port reader and pumping.
void PortReaderLoop();           // thread body; returns only after StopPortReader()
void StartPortReader();          // runs PortReaderLoop on a thread of its own
void StopPortReader();           // ends the loop (and joins the thread StartPortReader made)
void SuspendPortReader();        // an external program owns the port: stop reading it
void ResumePortReader();
long PumpPort();                 // bytes moved into the receive queue

// A transfer engine that is the only consumer reads the device itself, with no hand-off from
// the reader thread for every block; the reader stands aside meanwhile. Everything read still
// goes through the queue, in order, and counts in the totals.
void BeginConsumerReads();
void EndConsumerReads();
// Queued bytes, else what the device has, else waits up to waitMs for the device (in consumer
// reads); the count copied.
int ReadReceivedPumping(uint8_t *buf, int n, int waitMs);

// The receive queue.
int PollReceived();
int ReceivedCount();
int ReadReceived(uint8_t *buf, int n);
int ReceiveByte();               // waits for a byte; 0-255
int PeekReceived();              // the next byte without taking it (pumps when none); -1: none
// Waits until received bytes are queued or ms pass (ms < 0: no limit); the queued count.
int WaitReceived(int ms);
// The queue's bound, the most bytes it held at once and the number of reads that filled it
// since the reset.
long ReceiveQueueCapacity();
long ReceiveQueueHighWater();
long ReceiveQueueAppends();
void ResetReceiveQueueHighWater();

// Sending.
void SendByte(uint8_t b);
void SendByteRaw(uint8_t b);
void SendBlock(const uint8_t *buf, size_t n);
void SendCr();
void SendPaced(const char *s);
// SendPaced for a line whose far end may have stopped reading: when the line takes nothing for
// waitMs the rest is dropped and -1 returned, instead of waiting for ever.
int SendPacedWithin(const char *s, int waitMs);
// A reply the remote side asked for (cursor position, answerback): paced, and dropped when the
// line stays full for ReplyWaitMs; once a reply was dropped the next ones do not wait at all
// until one gets through, so a remote side that asks and never reads cannot stall us.
enum : int { ReplyWaitMs = 100 };
void SendReply(const char *s);
void InitModem();

// Counters.
void ResetTransferCounters();
long TotalReceived();
long TotalSent();
long ReceiveCps(long base);
long SendCps(long base);
