#include "transfer/xfer_run.h"
#include "transfer/xfer_settings.h"

#include "screen/windows.h"
#include "session/usage_log.h"
#include "transfer/comm_port_line.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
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
    try {
        result = entry(type, list);
    } catch (const XferCancelled &) {
        result = 128;
    }
    --XferRunning;
    --XferRecoveryDepth;
    if (!attached)
        XferAttachLine(nullptr);
    return result;
}

int XferRunReceive(int type, const char *name, const char *rowName)
{
    LogLine("File(s) %s received using %s protocol", name, rowName);
    SavedScreen screen;
    SaveScreen(screen);
    XferDrawWindow();
    XferProgress.fileSize = -1;
    XferProgress.rate = -1;
    int result = XferRecoveryPoint(EngineReceive, type, name);
    LogLine(result == 0 ? "File(s) received successfully"
                        : "Error returned from external protocol receiving file(s)");
    XferBegin(XFER_RECEIVING);
    RestoreScreen(screen);
    return result;
}

int XferRunSend(int type, const char *list, const char *rowName)
{
    LogLine("File(s) %.80s sent using %s protocol", list, rowName);
    SavedScreen screen;
    SaveScreen(screen);
    XferDrawWindow();
    XferProgress.fileSize = -1;
    XferProgress.rate = -1;
    int result = XferRecoveryPoint(EngineSend, type, list);
    LogLine(result == 0 ? "File(s) sent successfully"
                        : "Error returned from external protocol sending file(s)");
    XferBegin(XFER_SENDING);
    RestoreScreen(screen);
    return result;
}
