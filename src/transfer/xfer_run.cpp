#include "transfer/xfer_run.h"
#include "transfer/xfer_settings.h"

#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/windows.h"
#include "services/gates.h"
#include "services/usage_log.h"
#include "transfer/comm_port_line.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

int XferRecoveryPoint(int (*entry)(int, const char *), int type, const char *list)
{
    // The program's link unless a test or benchmark attached another line.
    XferLine *attached = XferCurrentLine();
    if (!attached)
        XferAttachLine(&CommPortXferLine());
    // A lost carrier cancels every transfer, not only the first of the run.
    XferProgress.carrierReported = false;
    ++XferRecoveryDepth;
    ++XferRunning;
    int result;
    {
        struct TransferOnLine {
            XferLine *line;
            explicit TransferOnLine(XferLine *l) : line(l) { line->BeginTransfer(); }
            ~TransferOnLine() { line->EndTransfer(); }
        } onLine(XferCurrentLine());
        try {
            result = entry(type, list);
        } catch (const XferCancelled &) {
            result = 128;
        }
    }
    --XferRunning;
    --XferRecoveryDepth;
    if (!attached)
        XferAttachLine(nullptr);
    return result;
}

namespace {

// What differs between the two directions of a run.
struct RunDirection {
    int (*entry)(int, const char *);
    int state;
    const char *success;
    const char *failure;
};

const RunDirection Receiving = {EngineReceive, XFER_RECEIVING, "File(s) received successfully",
                                "Error returned from external protocol receiving file(s)"};
const RunDirection Sending = {EngineSend, XFER_SENDING, "File(s) sent successfully",
                              "Error returned from external protocol sending file(s)"};

// The transfer is the only consumer of the link and the keys, and runs in the priorities of a
// transfer, for as long as it lasts; afterwards both are as they were.
int TransferDepth = 0;  // the keyboard thread's alone

class TransferHold {
public:
    TransferHold() : gates_(GATES_ALL)
    {
        if (TransferDepth++ == 0)
            TransferPriorities();
    }
    ~TransferHold()
    {
        if (--TransferDepth == 0)
            NormalPriorities();
    }
    TransferHold(const TransferHold &) = delete;
    TransferHold &operator=(const TransferHold &) = delete;

private:
    GateHold gates_;
    InterruptKeyRaisesSignal interruptKey_;  // Ctrl-C breaks the streaming
};

int Run(const RunDirection &how, int type, const char *files)
{
    TransferHold hold;
    SavedScreen screen;
    SaveScreen(screen);
    XferDrawWindow();
    XferProgress.fileSize = -1;
    XferProgress.rate = -1;
    int result = XferRecoveryPoint(how.entry, type, files);
    if (result != 0 && Xs.noReceiver) {
        // An upload nobody took: the window says so before it goes, as the log does.
        XferShowStatus("No receiver answered");
        LogLine("No receiver answered");
        Beep(440);
        WaitKeyOrTimeout(8);
    }
    LogLine("%s", result == 0 ? how.success : how.failure);
    XferBegin(how.state);
    RestoreScreen(screen);
    return result;
}

}

int XferRunReceive(int type, const char *name, const char *rowName)
{
    LogLine("File(s) %s received using %s protocol", name, rowName);
    return Run(Receiving, type, name);
}

int XferRunSend(int type, const char *list, const char *rowName)
{
    LogLine("File(s) %.80s sent using %s protocol", list, rowName);
    return Run(Sending, type, list);
}
