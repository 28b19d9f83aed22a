// Stand-ins until the XMODEM/YMODEM engine is built: every block-protocol transfer fails
// cleanly with a message instead of hanging.
#include "transfer/block_protocols.h"

#include "transfer/xfer_status.h"

static int NotAvailable()
{
    XferShowMessage("Not available");
    return -1;
}

int XmodemReceiveFile(const char *) { return NotAvailable(); }
int YmodemBatchReceive() { return NotAvailable(); }
int XmodemSendFile() { return NotAvailable(); }
int YmodemSendFile(const char *, int) { return NotAvailable(); }
int YmodemEndBatch() { return 0; }
