// Receiving the data blocks of one file, and the single-file XMODEM receive.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "services/usage_log.h"
#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"
#include "transfer/line_io.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

int ReceiveBlocks()
{
    Xs.firstBlock = true;
    Xs.eofSeen = false;
    int number = 0;
    uint8_t answer = Xs.crcFlag ? WANTCRC : NAK;
    for (;;) {
        SendControl(answer);
        int r = ReadBlock(number % 128 == 0 ? 130 : 50);
        if (r == (number + 1) % 256) {
            ++number;
            // A size from block 0 leaves the last block's padding out; an unknown one keeps it.
            long n = std::clamp<long>(Xs.bytesLeft, 0, Xs.rxBlockLen);
            WriteReceivedData(BlockData, static_cast<int>(n));
            Xs.bytesLeft = std::max(Xs.bytesLeft - n, 0L);
            answer = ACK;
        } else if (r == number % 256) {
            XferReportError("Duplicate sector");
            LogLine("Duplicate sector");
            answer = ACK;
        } else if (r == XMODEM_EOF) {
            if (CloseReceivedFile() != 0)
                return -1;
            SendControl(ACK);
            return 0;
        } else if (r < 0) {
            return -1;
        } else {
            XferReportError("Sync error");
            LogLine("Sync error");
            return -1;
        }
    }
}

int XmodemReceiveFile(const char *path)
{
    Xs.bytesLeft = BYTES_LEFT_UNKNOWN;
    Xs.modTime = 0;
    Xs.fileMode = 0;
    XferBegin(XFER_RECEIVING);
    Xs.textMode = false;
    LogLine("Receiving file:");
    LogLine("%s", path);
    XferShowStatus("Ready to receive");
    const char *slash = std::strrchr(path, '/');
    XferShowName(slash ? slash + 1 : path);
    std::snprintf(Xs.localName, sizeof Xs.localName, "%s", path);
    // The user named this file: it is created or overwritten as asked.
    Xs.outFile = std::fopen(path, "w+b");
    if (!Xs.outFile)
        return -1;
    if (ReceiveBlocks() != 0)
        return -1;
    XferShowStatus("");
    return 0;
}
