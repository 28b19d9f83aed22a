#include "session/receive_path.h"

#include <atomic>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "transfer/xfer_frontend.h"

namespace {

struct HookSlot {
    std::atomic<ReceiveHook> hook{nullptr};
    std::atomic<bool (*)()> on{nullptr};
    std::atomic<void (*)(const uint8_t *, size_t)> run{nullptr};
    std::atomic<size_t (*)()> quiet{nullptr};
};
HookSlot hooks[RECEIVE_HOOK_COUNT];

// The hooks that are on for one slice, in chain order.
struct ActiveHooks {
    struct Hook {
        ReceiveHook perChar;
        void (*run)(const uint8_t *, size_t);
        size_t (*quiet)();
    };
    Hook list[RECEIVE_HOOK_COUNT];
    int count = 0;
    bool allRun = true;  // every one of them has a run form

    ActiveHooks()
    {
        for (HookSlot &slot : hooks) {
            const ReceiveHook hook = slot.hook.load(std::memory_order_relaxed);
            if (!hook)
                continue;
            bool (*on)() = slot.on.load(std::memory_order_relaxed);
            if (on && !on())
                continue;
            Hook &h = list[count++];
            h.perChar = hook;
            h.run = slot.run.load(std::memory_order_relaxed);
            h.quiet = slot.quiet.load(std::memory_order_relaxed);
            allRun = allRun && h.run;
        }
    }

    int Chain(int t) const
    {
        for (int k = 0; k < count; ++k)
            t = list[k].perChar(t) & 0xFF;
        return t;
    }

    // How many characters a run may hold before some hook must see one on its own.
    size_t Quiet(size_t most) const
    {
        for (int k = 0; k < count; ++k)
            if (list[k].quiet) {
                const size_t q = list[k].quiet();
                most = q < most ? q : most;
            }
        return most;
    }

    void Run(const uint8_t *chars, size_t n) const
    {
        for (int k = 0; k < count; ++k)
            list[k].run(chars, n);
    }
};

uint8_t Unchanged(uint8_t b)
{
    return b;
}

// The add-linefeeds rule, the same for received bytes and for typed ones echoed locally: a CR
// as shown is followed by a LF, shown the same way. The caller holds the writer lock.
template <typename ShownAs>
void Show(const EmulationOperations &emulation, uint8_t raw, ShownAs shownAs)
{
    const int shown = shownAs(raw);
    emulation.ReceiveChar(raw, shown);
    if (shown == '\r' && Config.LineFeeds)
        emulation.ReceiveChar('\n', shownAs('\n'));
}

bool IsLineEnd(uint8_t c)
{
    return c == '\r' || c == '\n';
}

// Shows bytes from the front of the slice; stops after a byte that started a download. The count
// shown. The caller holds the writer lock.
size_t ShowSlice(const uint8_t *bytes, size_t n)
{
    const ActiveHooks active;
    const EmulationOperations &emulation = ActiveEmulation();
    auto translateAndHook = [&](uint8_t b) { return active.Chain(TranslateInput(b)); };
    constexpr size_t RunMax = 64;
    size_t i = 0;
    while (i < n) {
        // A run of characters no hook needs to see one by one: the hooks take it in one call.
        uint8_t run[RunMax];
        size_t len = 0;
        if (active.allRun) {
            const size_t most = active.Quiet(n - i < RunMax ? n - i : RunMax);
            while (len < most) {
                const uint8_t t = static_cast<uint8_t>(TranslateInput(bytes[i + len]));
                if (IsLineEnd(t))
                    break;
                run[len++] = t;
            }
        }
        if (len == 0) {
            Show(emulation, bytes[i++], translateAndHook);
            if (AutoDownloadPending())
                return i;
            continue;
        }
        active.Run(run, len);
        // Plain text goes to the emulation a stretch at a time; what it will not take as text
        // (a control, a sequence) one character at a time.
        for (size_t k = 0; k < len;) {
            const size_t taken = emulation.ReceiveText ? emulation.ReceiveText(bytes + i + k, run + k, len - k) : 0;
            k += taken;
            if (k < len && taken == 0) {
                emulation.ReceiveChar(bytes[i + k], run[k]);
                ++k;
            }
        }
        i += len;
    }
    return n;
}

}

void SetReceiveHook(ReceiveHookSlot slot, ReceiveHook hook, ReceiveHookForms forms)
{
    hooks[slot].on = forms.on;
    hooks[slot].run = forms.run;
    hooks[slot].quiet = forms.quiet;
    hooks[slot].hook = hook;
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
            i += ShowSlice(bytes + i, n - i);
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
    Show(ActiveEmulation(), typed, Unchanged);
}
