/*
 * Holds the engine's single state record and the shared receive and transmit buffers. It resets
 * the record, packs and unpacks header positions, and names frame types.
 */
#include "transfer/xfer_state.h"

#include <cstring>

XferState Xs;
int ReceiveWindow = 0;
uint8_t RxBuffer[RX_BUFFER_SIZE + 1];
uint8_t TxBuffer[TX_BUFFER_SIZE];

void XferResetState()
{
    // Clears every field, file pointers included, before the non-zero defaults are set.
    // ReceiveWindow is kept.
    std::memset(&Xs, 0, sizeof Xs);
    Xs.bytesLeft = BYTES_LEFT_UNKNOWN;
    Xs.lastBlockLen = -1;
    Xs.rxBufLen = 10240;
    Xs.rxBlockLen = 128;
    Xs.txBlockLen = 128;
    Xs.answerType = ZRINIT;
    Xs.crc32Wanted = true;
    Xs.crc32InUse = true;
}

void StoreHeaderPos(uint8_t hdr[4], long pos)
{
    unsigned long p = static_cast<unsigned long>(pos);
    // Low byte first: 0x12345 is stored as 45 23 01 00.
    hdr[ZP0] = p & 0xFF;
    hdr[ZP1] = (p >> 8) & 0xFF;
    hdr[ZP2] = (p >> 16) & 0xFF;
    hdr[ZP3] = (p >> 24) & 0xFF;
}

long HeaderPos(const uint8_t hdr[4])
{
    uint32_t p = hdr[ZP0] | (hdr[ZP1] << 8) | (hdr[ZP2] << 16) | (uint32_t(hdr[ZP3]) << 24);
    return static_cast<long>(p);
}

const char *FrameName(int type)
{
    static const char *const names[] = {
        "Carrier Lost", "TIMEOUT", "ERROR", "ZRQINIT", "ZRINIT", "ZSINIT", "ZACK", "ZFILE",
        "ZSKIP", "ZNAK", "ZABORT", "ZFIN", "ZRPOS", "ZDATA", "ZEOF", "ZFERR", "ZCRC",
        "ZCHALLENGE", "ZCOMPL", "ZCAN", "ZFREECNT", "ZCOMMAND", "ZSTDERR",
    };
    if (type == GOTCAN)
        type = ZCAN;
    if (type < ZCARRIER || type > FRAME_TYPE_LAST)
        return "UNKNOWN";
    // The table starts at ZCARRIER (-3), hence the offset of 3.
    return names[type + 3];
}
