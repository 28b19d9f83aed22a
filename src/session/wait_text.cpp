/*
 * Lets a script wait for text from the remote side. SetWaitStrings loads the search strings.
 * WaitForText resets the match state, sets active, and then serves keys until a match, the time
 * limit or a halt. Meanwhile the receive thread calls MatchText on each character, advancing one
 * position per string. The first complete match stores the result, clears active and posts
 * FoundSignal. The file also keeps a 25-byte ring of recent characters under its own mutex.
 */
#include "session/wait_text.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/sync.h"
#include "screen/console.h"
#include "services/gates.h"
#include "session/keyboard_loop.h"
#include "session/script_runner.h"

WaitTextState WaitText;

// Wakes the waiting loop as soon as the receive thread finds a string.
static EventSem FoundSignal(false);

// ASCII only: letters outside a-z are compared unchanged.
static int AsciiUpper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

void SetWaitStrings(const char *const *strings, int count)
{
    // The count is clamped to 0..10. The strings are zeroed first, so strncpy of at most 80 bytes
    // always leaves a terminator and null entries stay empty.
    if (count < 0)
        count = 0;
    if (count > WaitStringCount)
        count = WaitStringCount;
    std::memset(WaitText.strings, 0, sizeof WaitText.strings);
    for (int i = 0; i < count; i++)
        if (strings[i] != nullptr)
            std::strncpy(WaitText.strings[i], strings[i], WaitStringSize - 1);
    WaitText.count = count;
}

int MatchText(int c)
{
    if (!WaitText.active.load(std::memory_order_acquire))
        return c;
    const int count = WaitText.count < WaitStringCount ? WaitText.count : WaitStringCount;
    for (int i = 0; i < count; i++) {
        const char *s = WaitText.strings[i];
        int p = WaitText.pos[i].load(std::memory_order_relaxed);
        const int want = static_cast<unsigned char>(s[p]);
        // Case-insensitive: with "OK", receiving 'o' then 'k' moves pos 0 to 1 to 2, and s[2] is
        // zero, so result becomes 1.
        if (want != 0 && AsciiUpper(c & 0xFF) == AsciiUpper(want)) {
            p++;
        } else {
            // Only c itself is tried as a new start: a string beginning inside a partial
            // match of itself is missed, as the matcher has always done.
            p = (s[0] != 0 && (c & 0xFF) == static_cast<unsigned char>(s[0])) ? 1 : 0;
        }
        WaitText.pos[i].store(p, std::memory_order_relaxed);
        // Several strings can complete on one character; the highest index stored wins.
        if (s[p] == 0) {
            WaitText.result.store(i + 1, std::memory_order_relaxed);
            WaitText.active.store(false, std::memory_order_release);
            FoundSignal.Post();
        }
    }
    return c;
}

bool WaitTextActive()
{
    return WaitText.active.load(std::memory_order_acquire);
}

int WaitForText(int seconds)
{
    const std::time_t start = std::time(nullptr);
    // Results, positions and the signal are cleared before active is released, so the receive
    // thread never matches against old state.
    WaitText.result.store(0);
    for (auto &p : WaitText.pos)
        p.store(0);
    FoundSignal.Reset();
    WaitText.active.store(true, std::memory_order_release);
    {
        // The receive thread runs the matcher meanwhile; the gate is put back as it was.
        GateHold receiving(GATE_RECEIVE, GateHold::Open);
        for (;;) {
            if (!WaitText.active.load(std::memory_order_acquire))
                break;
            // Ends only once more than the given seconds have passed.
            if (seconds > 0 && std::time(nullptr) - start > seconds)
                break;
            if (ScriptRunner.haltRequested())
                break;
            if (PeekKeyCode() != 0)
                HandleKey();
            else
                FoundSignal.WaitFor(15);
        }
        // Cleared on every exit, so the receive hook stops matching.
        WaitText.active.store(false, std::memory_order_release);
    }
    const int found = WaitText.result.load();
    // Converts the stored 1 + index back to the index, or -1 when nothing was found.
    return found > 0 ? found - 1 : -1;
}

static std::mutex RecentLock;
static RecentCharRing Recent;

void RecentCharsPut(int c)
{
    std::lock_guard<std::mutex> hold(RecentLock);
    // Full at 25 bytes: the read position moves past the oldest byte. Both positions wrap from 24
    // to 0.
    if (Recent.count == static_cast<int>(sizeof Recent.bytes)) {
        // Full: the oldest character makes room.
        Recent.readPos = Recent.readPos == 24 ? 0 : Recent.readPos + 1;
        Recent.count--;
    }
    Recent.bytes[Recent.writePos] = static_cast<uint8_t>(c);
    Recent.writePos = Recent.writePos == 24 ? 0 : Recent.writePos + 1;
    Recent.count++;
}

int RecentCharsGet()
{
    std::lock_guard<std::mutex> hold(RecentLock);
    if (Recent.count == 0)
        return -1;
    const int c = Recent.bytes[Recent.readPos];
    Recent.readPos = Recent.readPos == 24 ? 0 : Recent.readPos + 1;
    Recent.count--;
    return c;
}

int RecentCharsCount()
{
    std::lock_guard<std::mutex> hold(RecentLock);
    return Recent.count;
}

void RecentCharsClear()
{
    std::lock_guard<std::mutex> hold(RecentLock);
    // Only the positions and count reset; the bytes remain and are overwritten later.
    Recent.writePos = Recent.readPos = Recent.count = 0;
}
