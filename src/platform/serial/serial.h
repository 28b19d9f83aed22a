// The serial device behind the communications link: a small table of operations with a
// termios backend for real lines and ptys, a Unix-socket backend for the named-pipe link and a
// fake for unit tests. The requests mirror what an asynchronous serial driver offers:
// bit rate, line control, modem control masks, an 11-byte device control block, break,
// flushes, the receive count and the modem input lines.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

enum : int {
    MODEM_CTS = 0x10,
    MODEM_DSR = 0x20,
    MODEM_RI  = 0x40,
    MODEM_DCD = 0x80,
};

enum : uint8_t {
    MCR_DTR = 0x01,  // modem control mask bits
    MCR_RTS = 0x02,
};

enum : int {
    COMSTATUS_TX_HELD_BY_XOFF = 0x08,
};

enum : int { SERIAL_FLUSH_INPUT = 1, SERIAL_FLUSH_OUTPUT = 2 };

// Result of the waiting-bytes request. SERIAL_PEER_GONE: the pipe's server left, or the serial
// device vanished (the far end of a pty closed, an adapter was unplugged).
enum : int { SERIAL_OK = 0, SERIAL_FAILED = -1, SERIAL_PEER_GONE = 1 };

// The device control block, byte for byte as the driver knows it.
enum : size_t {
    DCB_WRITE_TIMEOUT = 0, DCB_READ_TIMEOUT = 2, DCB_HANDSHAKE = 4, DCB_FLOW = 5,
    DCB_TIMEOUT_FLAGS = 6, DCB_ERROR_CHAR = 7, DCB_BREAK_CHAR = 8, DCB_XON = 9, DCB_XOFF = 10,
    DCB_SIZE = 11,
};
static_assert(DCB_READ_TIMEOUT == DCB_WRITE_TIMEOUT + 2 && DCB_SIZE == DCB_XOFF + 1);

enum : uint8_t {
    DCB_HS_DTR_ON = 0x01, DCB_HS_CTS_OUT = 0x08,                     // handshake flags
    DCB_FL_AUTO_TX = 0x01, DCB_FL_AUTO_RX = 0x02,                    // flow-replacement flags
    DCB_FL_RTS_ON = 0x40, DCB_FL_RTS_HANDSHAKE = 0x80,
    DCB_TO_FIFO_MASK = 0x18, DCB_TO_FIFO_OFF = 0x08, DCB_TO_FIFO_AUTO = 0x18,  // time-out flags
};

// What the termios backend emulates of the driver: the stored DCB and the transmit hold of
// automatic XON/XOFF, which the kernel cannot report.
struct SerialDriverState {
    uint8_t dcb[DCB_SIZE] = {};
    std::atomic<bool> swFlowTx{false};  // strip XON/XOFF from the input, hold output on XOFF
    bool txHeld = false;                // under holdMutex
    std::atomic<uint8_t> xonChar{0x11};
    std::atomic<uint8_t> xoffChar{0x13};
    std::mutex holdMutex;
    std::condition_variable holdChanged;
};

struct SerialOps;

struct SerialDevice {
    const SerialOps *ops = nullptr;
    int fd = -1;
    int wakeFd = -1;
    std::string path;                  // what was opened (the pipe backend asks beside it)
    std::atomic<bool> closing{false};  // set before a close so blocked waits and writes give up
    SerialDriverState driver;
};

struct SerialOps {
    const char *name;
    int  (*open)(SerialDevice &, const char *path);            // 0, or -1 and errno (EBUSY:
                                                               // another program has the line)
    void (*close)(SerialDevice &);
    long (*read)(SerialDevice &, uint8_t *buf, size_t n);      // never waits; count, -1 error
    long (*write)(SerialDevice &, const uint8_t *buf, size_t n);  // waits for room; count, -1
    int  (*waiting)(SerialDevice &, long *count);              // SERIAL_OK/FAILED/PEER_GONE
    int  (*waitInput)(SerialDevice &, int timeoutMs);          // (< 0: no limit) 1 input or wake, 0 time-out, -1
    void (*wake)(SerialDevice &);                              // ends a waitInput early
    int  (*setSpeed)(SerialDevice &, uint32_t bitsPerSecond);
    int  (*setLineControl)(SerialDevice &, int dataBits, int parityCode, int stopCode);
    int  (*setModemControl)(SerialDevice &, uint8_t onMask, uint8_t offMask);
    int  (*setDcb)(SerialDevice &, const uint8_t *dcb);
    int  (*getDcb)(SerialDevice &, uint8_t *dcb);
    int  (*comStatus)(SerialDevice &);                         // COMSTATUS_* bits, or -1
    int  (*startTransmit)(SerialDevice &);                     // as if XON had come
    int  (*modemStatus)(SerialDevice &);                       // MODEM_* bits, or -1
                                                               // (a pipe: -1 unless its server
                                                               // publishes modem lines)
    int  (*setBreak)(SerialDevice &, int on);
    int  (*flush)(SerialDevice &, int what);                   // SERIAL_FLUSH_*
    int  (*setBlocking)(SerialDevice &, int blocking);         // for a child that inherits it
    int  (*waitRoom)(SerialDevice &, int timeoutMs);           // 1 the line takes bytes now or
                                                               // within timeoutMs, 0 not in time
    // Puts the raw input, output and local modes of the opening back when another program
    // changed them (on a pty the far end's tcsetattr lands on our side); 1 when it had to, 0
    // when they were intact, -1 on failure. Null for lines without such modes.
    int  (*keepRaw)(SerialDevice &);
};

extern const SerialOps TermiosSerial;  // termios_backend.cpp: COM ports, USB adapters, ptys
extern const SerialOps PipeSerial;     // pipe_backend.cpp: client of a Unix-domain socket
extern const SerialOps FakeSerial;     // fake_backend.cpp: recorded requests, scripted input
extern const SerialOps AdoptedSerial;  // adopted_backend.cpp: a descriptor the caller owns

// Points dev at a descriptor that the caller opened and will close (AdoptedSerial).
void SerialAdopt(SerialDevice &dev, int fd);

// Why the last opening of a serial line failed with EBUSY when a lock file names the holder
// ("/dev/ttyUSB0 is in use by minicom (PID 812)"); "" otherwise.
std::string SerialBusyReason();
// A remark about the last opening to show the user once (lock files that cannot be written);
// "" when there is none or it was taken already.
std::string TakeSerialNotice();

// Device path of COM1-COM8: the device named for this run (SetSerialDeviceOverride), else
// $VR_COMn when set, else /dev/ttyS(n-1). "" for other numbers.
const char *SerialDevicePath(int port, char *buf, size_t size);
// The device every COM port opens for this run (the -D option); "" or null forgets it.
void SetSerialDeviceOverride(const char *path);
