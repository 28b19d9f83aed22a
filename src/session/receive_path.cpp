#include "session/receive_path.h"

#include <atomic>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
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

void ReceiveOne(uint8_t b)
{
    int t = TranslateAndHook(b);
    ActiveEmulation().ReceiveChar(b, t);
    if (t == '\r' && Config.LineFeeds)
        ActiveEmulation().ReceiveChar('\n', TranslateAndHook('\n'));
    // A download the remote side started runs once its start has been shown.
    RunPendingAutoDownload();
}

void ReceiveBytes(const uint8_t *bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        ReceiveOne(bytes[i]);
}
