#include "session/receive_path.h"

#include <atomic>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "transfer/xfer_frontend.h"

namespace {

std::atomic<ReceiveHook> hooks[RECEIVE_HOOK_COUNT];

int TranslateAndHook(uint8_t b)
{
    int t = TranslateInput(b);
    for (auto &slot : hooks) {
        ReceiveHook hook = slot.load(std::memory_order_relaxed);
        if (hook)
            t = hook(t) & 0xFF;
    }
    return t;
}

}

void SetReceiveHook(ReceiveHookSlot slot, ReceiveHook hook)
{
    hooks[slot] = hook;
}

namespace {

uint8_t Unchanged(uint8_t b)
{
    return b;
}

// The add-linefeeds rule, the same for received bytes and for typed ones echoed locally: a CR
// as shown is followed by a LF, shown the same way. The caller holds the writer lock.
template <typename ShownAs>
void Show(uint8_t raw, ShownAs shownAs)
{
    const EmulationOperations &emulation = ActiveEmulation();
    const int shown = shownAs(raw);
    emulation.ReceiveChar(raw, shown);
    if (shown == '\r' && Config.LineFeeds)
        emulation.ReceiveChar('\n', shownAs('\n'));
}

}

void ReceiveOne(uint8_t b)
{
    ReceiveBytes(&b, 1);
}

void ReceiveBytes(const uint8_t *bytes, size_t n)
{
    for (size_t i = 0; i < n;) {
        {
            TermWriterHold hold;
            while (i < n) {
                Show(bytes[i++], TranslateAndHook);
                if (AutoDownloadPending())
                    break;
            }
        }
        // A download the remote side started runs once its start has been shown, outside the
        // writer lock: the transfer draws its window while the terminal stands still.
        RunPendingAutoDownload();
    }
}

void EchoTyped(uint8_t typed)
{
    TermWriterHold hold;
    // A typed LF ends the recorded line before it is shown.
    if (typed == '\n')
        LineEnd();
    Show(typed, Unchanged);
}
