// The engine's state record, protocol codes, frame types and the wire characters.
#pragma once
#include <cstdint>
#include <cstdio>

enum TransferType {
    XFER_ZMODEM = 0,
    XFER_XMODEM_CHECKSUM = 1,
    XFER_XMODEM_CRC = 2,
    XFER_XMODEM_1K = 3,
    XFER_YMODEM = 4,
    XFER_YMODEM_G = 5,
};

// Frame types; the negative values are the header reader's failures.
enum FrameType {
    ZCARRIER = -3, ZTIMEOUT = -2, ZERROR = -1,
    ZRQINIT = 0, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS,
    ZDATA, ZEOF, ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, ZSTDERR,
};
constexpr int FRAME_TYPE_LAST = ZSTDERR;

// Result codes that travel beside the frame types.
enum : int {
    GOTCAN = 280,             // five CANs inside data
    GOTOR = 256,
    GOTCRCE = GOTOR + 'h',    // 360
    GOTCRCG = GOTOR + 'i',
    GOTCRCQ = GOTOR + 'j',
    GOTCRCW = GOTOR + 'k',    // 363
    XMODEM_EOF = -10,
};

enum : uint8_t {
    ZPAD = '*', ZDLE = 0x18, ZDLEE = 0x58, CAN = 0x18, BS = 0x08,
    ZBIN = 'A', ZHEX = 'B', ZBIN32 = 'C',
    ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k', ZRUB0 = 'l', ZRUB1 = 'm',
    XON = 0x11, XOFF = 0x13, CR = 0x0D, LF = 0x0A, CTRLZ = 0x1A,
};

// Header byte positions: as a position P0..P3, as flags ZF3..ZF0.
enum : int { ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3, ZF3 = 0, ZF2 = 1, ZF1 = 2, ZF0 = 3 };

// ZRINIT capabilities (ZF0).
enum : uint8_t { CANFDX = 0x01, CANOVIO = 0x02, CANFC32 = 0x20, ESCCTL = 0x40 };
// ZFILE options.
enum : uint8_t { ZCBIN = 1, ZCNL = 2, ZCRESUM = 3, ZMAPND = 3, ZMPROT = 7, ZMSKNOLOC = 0x80 };

constexpr long BYTES_LEFT_UNKNOWN = 2000000000L;
constexpr int RX_BUFFER_SIZE = 1025;
constexpr int TX_BUFFER_SIZE = 1024;
constexpr int ATTN_SIZE = 33;

struct XferState {
    // Mode
    int protocol;
    bool batch;
    bool noReceiver;   // a send ended because nothing ever answered its start
    bool zmodemActive;
    bool zmodemDisabled;
    bool crcFlag;
    bool noPathname;
    bool streaming;
    bool escapeAll;
    bool lowerCaseNames;
    int rxTimeout;             // tenths of a second
    int shortWaitMs;           // > 0: GetByteRx waits this long instead (see the ZMODEM receiver)
    bool skippedZcrcw;         // the last header search ended on a ZCRCW subpacket end

    // Counters
    int errorCount;
    int retries;
    long bytesRead;            // +1 per byte read, -1 per byte stored: protocol overhead read
    long bytesWritten;
    int filesOpened;
    int filesFailed;

    // Block protocols
    bool firstBlock;           // until the first block is answered or received
    int lastFailChar;          // first character of the previous failed read (CAN CAN)
    long blocksSent;           // 128-byte records acknowledged

    // Receiving file
    FILE *outFile;
    long bytesLeft;
    long modTime;
    unsigned fileMode;
    char rxName[RX_BUFFER_SIZE + 1];
    char localName[4096];
    bool textMode;
    bool eofSeen;
    int rxBlockLen;
    int conversion, management, transport;
    char attention[ATTN_SIZE];
    int answerType;

    // Sending file
    FILE *inFile;
    int txBlockLen;
    int rxBufLen;              // the receiver's buffer length
    int rxFlags;
    long txPos;
    long bytesSent;
    long lastSync;
    long lastAck;
    int resendCount;
    long lastBlockPos;
    int lastBlockLen;          // -1: none read
    bool noReread;
    bool crc32Wanted;
    bool crc32InUse;

    // Headers
    uint8_t rxHdr[4];
    int rxFormat;
    int rxType;
    long rxPos;
    int rxCount;
    uint8_t txHdr[4];
    bool txCrc32;
    int lastSent;
};

extern XferState Xs;
extern int ReceiveWindow;      // 0 until the first receive, then 1400

extern uint8_t RxBuffer[RX_BUFFER_SIZE + 1];
extern uint8_t TxBuffer[TX_BUFFER_SIZE];

// Resets everything but the receive window.
void XferResetState();

// Header helpers.
void StoreHeaderPos(uint8_t hdr[4], long pos);
long HeaderPos(const uint8_t hdr[4]);

// Frame-type name, also the text shown for header errors; "UNKNOWN" outside the table.
const char *FrameName(int type);
