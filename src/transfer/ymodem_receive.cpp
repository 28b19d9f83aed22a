// The YMODEM batch receive: block 0 names each file, an empty one ends the batch.
#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"
#include "transfer/line_io.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_state.h"

namespace {
// Block 0 into BlockData: 0, or -1 when the sender sent something else or gave up.
int GetBlockZero()
{
    PurgeInput();
    for (;;) {
        Xs.firstBlock = true;
        Xs.eofSeen = false;
        SendControl(Xs.crcFlag ? WANTCRC : NAK);
        int r = ReadBlock(100);
        if (r == 0) {
            SendControl(ACK);
            return 0;
        }
        if (r != XMODEM_EOF)
            return -1;
        // The previous file's EOT again: our ACK was lost.
        SendControl(ACK);
        GetByteRx(20);
    }
}
}

int YmodemBatchReceive()
{
    for (;;) {
        if (GetBlockZero() != 0)
            return -1;
        if (BlockData[0] == 0)
            return 0;
        if (OpenReceivedFile(BlockData, Xs.rxBlockLen) != 0)
            return -1;
        Xs.textMode = false;
        if (ReceiveBlocks() != 0)
            return -1;
    }
}
