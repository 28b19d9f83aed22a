/*
 * Brackets an engine run. The constructor records the direction and clears pending terminate and
 * interrupt requests. SetTransferFraming switches the current line's framing, and the destructor
 * restores it only if it was switched. XferTerminate tells the peer to stop when receiving, then
 * cancels.
 */
#include "transfer/engine_common.h"

#include "services/usage_log.h"
#include "transfer/line_io.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
bool receiving = false;
}

EngineSession::EngineSession(bool isReceive)
{
    receiving = isReceive;
    XferTerminateRequested.store(0);
    XferInterruptRequested.store(0);
}

EngineSession::~EngineSession()
{
    RestoreFraming();
    receiving = false;
}

void EngineSession::SetTransferFraming()
{
    if (XferLine *line = XferCurrentLine()) {
        line->SetTransferFraming();
        framingSet_ = true;
    }
}

void EngineSession::RestoreFraming()
{
    if (!framingSet_)
        return;
    // The flag is cleared before the call, so a later restore (the destructor after an explicit
    // one) does nothing.
    framingSet_ = false;
    if (XferLine *line = XferCurrentLine())
        line->RestoreFraming();
}

void XferTerminate()
{
    XferTerminateRequested.store(0);
    if (receiving) {
        if (Xs.zmodemActive)
            SendAttention(Xs.attention);
        SendCancel();
        LineFlushPort();
        XferShowMessage("ERROR!");
        LogLine("ERROR!");
    }
    XferAbort();
}
