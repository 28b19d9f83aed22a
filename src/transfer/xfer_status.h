// The transfer status window "File Transfer Information", the progress record, the status
// operations the engine reports through, the keyboard and carrier checks, and the cancel.
#pragma once
#include <cstdint>

enum : int { XFER_SENDING = 0, XFER_RECEIVING = 1 };

struct XferProgressRecord {
    int direction;          // XFER_RECEIVING or XFER_SENDING; selects the rate
    int32_t fileSize;       // -1: unknown
    int32_t rate;           // characters per second last computed; -1: unknown
    int barCells;           // 0-20
    int minutesLeft, tenthsLeft;
    bool carrierReported;
};
extern XferProgressRecord XferProgress;

// Thrown by XferAbort and by nothing else; the front-end's recovery point catches it and
// finishes the transfer as failed.
struct XferCancelled {};
// Recovery points now active; XferAbort is only reached inside one.
extern int XferRecoveryDepth;

void XferDrawWindow();
void XferBegin(int direction);
void XferShowStatus(const char *text);
void XferShowName(const char *name);
void XferShowSize(long size);
void XferShowProgress(long bytes);
void XferShowMessage(const char *text);
// The time estimate of XferShowProgress: minutes and tenths left at a rate.
void XferShowTimeLeft(long size, long bytes, long rate, bool draw = true);
void XferShowErrors(int count);
void XferCheckKeyboard();
[[noreturn]] void XferAbort();

// An error: the count goes up, the text and the count are shown.
void XferReportError(const char *text);

// The keyboard the transfer reads while the keyboard thread is held. Defaults to the console.
struct XferKeyboardOps {
    int (*peek)();          // waiting key code, or 0
    int (*read)();          // takes the waiting key
};
void XferSetKeyboard(const XferKeyboardOps *ops);   // nullptr: the console
bool XferKeyWaiting();

// The termination-signal action of the running transfer (see XferTerminateRequested).
void XferTerminate();

// "1,234,567" in a buffer of the caller.
const char *XferThousands(long n, char *buf, int size);
// A count in at most 7 characters: "999,999", else "1,028K", "2,047M"...
const char *XferCountIn7(long n, char *buf, int size);
