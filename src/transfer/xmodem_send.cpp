// Sending the data blocks of one file, and the XMODEM per-file send.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
// Waits for the receiver's start character: 0 to start, -1 when it cancelled. The receiver
// chooses the check: C asks for CRC-16, a NAK for the 8-bit sum (an XMODEM receiver that never
// learnt CRC), whatever block size the sender uses.
int WaitForStart()
{
    for (;;) {
        int c = GetByteTx(600);
        if (c == NAK && !Xs.batch)
            Xs.crcFlag = false;
        if (c == NAK || c == ZTIMEOUT)
            return 0;
        if (c == WANTCRC || c == WANTG) {
            Xs.crcFlag = true;
            return 0;
        }
        if (c == CAN) {
            XferReportError("Receiver CANcelled");
            return -1;
        }
    }
}

uint8_t block[1024];
}

int SendFileBlocks()
{
    Xs.firstBlock = true;
    int length = Xs.txBlockLen;
    if (WaitForStart() != 0)
        return -1;
    struct stat st{};
    fstat(fileno(Xs.inFile), &st);
    long size = static_cast<long>(st.st_size);
    int number = 0;
    long sent = 0;
    for (;;) {
        // Short tails go in 128-byte blocks: less padding on the line.
        if (sent + 896 >= size)
            length = 128;
        size_t n = std::fread(block, 1, static_cast<size_t>(length), Xs.inFile);
        if (n == 0)
            break;
        if (n < static_cast<size_t>(length))
            std::memset(block + n, CTRLZ, static_cast<size_t>(length) - n);
        if (SendOneBlock(block, ++number, length) != 0)
            return -1;
        XferShowProgress(std::ftell(Xs.inFile));
        sent += length;
    }
    std::fclose(Xs.inFile);
    Xs.inFile = nullptr;
    for (int i = 0; i < 10; ++i) {
        PurgeInput();
        LetReceiverSettle(i > 0);
        SendControl(EOT);
        if (ReadAnswer(600) == ACK)
            return 0;
    }
    XferReportError("No ACK on EOT");
    return -1;
}

int XmodemSendFile() { return SendFileBlocks(); }
