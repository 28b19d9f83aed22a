// Hand-overs from the ZMODEM entry points to the XMODEM and YMODEM block protocols, and what
// those protocols use from the ZMODEM side.
#pragma once

// Single-file XMODEM receive into path (codes 1-3): 0 on success, -1 on failure.
int XmodemReceiveFile(const char *path);
// YMODEM batch receive (codes 4, 5, and code 0 when no ZMODEM sender answered).
int YmodemBatchReceive();
// Per-file sends; the file is open in Xs.inFile. 0 sent or skipped, -1 failure.
int XmodemSendFile();
int YmodemSendFile(const char *shortName, int infoLength);
// The empty block 0 that ends a YMODEM batch.
int YmodemEndBatch();

// ZMODEM pieces the YMODEM sender uses when it meets a ZMODEM receiver.
int ZmodemOfferFile(int infoLength);        // 0 sent or skipped, -1 failure
int ZmodemCapabilityExchange();             // 0 done, -1 failure
