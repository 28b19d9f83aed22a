// The built-in transfer engine's entry points.
#pragma once

// Receive with protocol type (TransferType 0-5). For ZMODEM and YMODEM the names come from
// the sender; for XMODEM list is the path of the one file. 0 on success, 128 on failure.
// XferAbort (ESC, lost carrier, write error, termination) leaves by XferCancelled.
int EngineReceive(int type, const char *list);

// Send the files of list: names separated by blanks, a name with blanks in double quotes.
// 0 when every file was sent; 128 when the transfer failed; 1 when a file could not be opened.
int EngineSend(int type, const char *list);
// How long the sender waits for each answer of the receiver, in tenths of a second.
extern int XferSendAnswerTenths;
