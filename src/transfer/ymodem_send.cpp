// The YMODEM sender: the wait for a start character, block 0 with the file's name, size,
// time and mode, and the empty block 0 that ends a batch. A ZMODEM receiver that answers
// instead turns the transfer into ZMODEM.
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

int WaitForReceiver()
{
    Xs.lastFailChar = 0;
    for (;;) {
        int c = GetByteTx(800);
        if (c == ZERROR) {
            // A burst: a ZMODEM header comes whole, so its first '*' must not be lost.
            LineUnread();
            size_t n;
            const uint8_t *p = LineBuffered(n);
            if (n > 0 && p[0] == ZPAD)
                continue;
            LineConsume(1);
        }
        switch (c) {
        // Only a receiver that asks with 'G' is sent a stream: one that asks for
        // acknowledged blocks may purge its input after each answer.
        case NAK:
            Xs.streaming = false;
            return 0;
        case WANTCRC:
            Xs.streaming = false;
            Xs.crcFlag = true;
            return 0;
        case WANTG:
            Xs.streaming = true;
            Xs.txBlockLen = 1024;
            Xs.crcFlag = true;
            return 0;
        case ZPAD:
            return ZmodemCapabilityExchange() == 0 ? 0 : -1;
        case ZTIMEOUT:
            // Nothing at all before the first file: nobody is there to receive.
            Xs.noReceiver = Xs.filesOpened <= 1 && Xs.blocksSent == 0;
            XferReportError(Xs.noReceiver ? "No receiver answered" : "Timeout");
            return -1;
        case CAN: {
            int next = GetByteTx(20);
            if (next == CAN && Xs.lastFailChar == CAN)
                return -1;
            Xs.lastFailChar = next;
            break;
        }
        default:
            Xs.lastFailChar = c;
            break;
        }
    }
}

int YmodemSendFile(const char *, int infoLength)
{
    if (WaitForReceiver() != 0)
        return -1;
    if (Xs.zmodemActive)
        return ZmodemOfferFile(infoLength);
    // Name, information and the record count; what would run past the block is cut.
    uint8_t zero[128] = {};
    std::memcpy(zero, TxBuffer, static_cast<size_t>(std::clamp(infoLength, 0, 128)));
    if (zero[125] == 0) {
        struct stat st{};
        fstat(fileno(Xs.inFile), &st);
        long records = (static_cast<long>(st.st_size) + 127) / 128;
        zero[126] = static_cast<uint8_t>(records >> 8);
        zero[127] = static_cast<uint8_t>(records);
    }
    if (SendOneBlock(zero, 0, 128) != 0)
        return -1;
    return SendFileBlocks();
}

// The empty block 0 that ends the batch. A receiver may leave the moment it has answered it
// and flush its line on the way out (rb does), taking the answer back with it: every file is
// acknowledged by then, so silence after this block ends the batch instead of a minute of
// waiting for each of eleven tries.
constexpr int EndAnswerTenths = 30;

int YmodemEndBatch()
{
    if (WaitForReceiver() != 0)
        return -1;
    static const uint8_t empty[128] = {};
    return SendOneBlock(empty, 0, 128, EndAnswerTenths, true);
}
