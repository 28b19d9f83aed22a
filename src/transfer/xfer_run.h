// A built-in transfer run the way the front-end runs one: usage-log line, the window, the
// recovery point for XferAbort, the result line, the window fields cleared and the screen put
// back afterwards. The program's link is used unless another line is attached. A run closes
// the receive, status and keyboard gates and applies the transfer priorities itself.
#pragma once

// type: TransferType; rowName: the protocol row's name for the log. 0 success, else failure.
int XferRunReceive(int type, const char *name, const char *rowName);
int XferRunSend(int type, const char *list, const char *rowName);

// The recovery point alone: runs the entry point, 128 when the transfer was cancelled.
int XferRecoveryPoint(int (*entry)(int, const char *), int type, const char *list);
