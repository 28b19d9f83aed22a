/*
 * Keeps the table of emulation rows and the atomic pointer to the active one, with a row of no-ops
 * to fall back on, and switches rows by stopping the old one before starting the new. Bells and
 * replies raised while the writer lock is held are put off through TermAfterRelease. Bells pass
 * one budget shared by all threads under a mutex. Replies queue per thread and are capped both by
 * bytes and by pacing time. ResetEmulationState puts every state, seam and budget back to how the
 * program starts.
 */
#include "emulation/emulation.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "emulation/ansi.h"
#include "emulation/quorix.h"
#include "emulation/vt100.h"
#include "emulation/vt100_settings.h"
#include "emulation/tty.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

const char EmulationNames[EMULATION_COUNT][EMULATION_NAME_BYTES] = {"TTY", "ANSI", "Quorix",
                                                                    "VT-100"};
const int EmulationCount = EMULATION_COUNT;
// One stop every eighth column, starting at 9.
const int TabStops[TAB_STOP_COUNT] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 81};

const EmulationOperations *const EmulationRows[EMULATION_COUNT] = {
    &TtyEmulation, &AnsiEmulation, &QuorixEmulation, &Vt100Emulation};

std::atomic<const EmulationOperations *> EmulationOps{nullptr};

namespace {

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

enum : int { BELL_GAP_MS = 250 };
// Each bell costs 250 and the bucket holds only 250, earned back at 1000 a second, so a flood
// rings at most once per 250 ms, about four times a second.
FloodBudget BellBudget{BELL_GAP_MS, 1000};
std::mutex BellBudgetLock;

void CommonBeep()
{
    {
        std::lock_guard<std::mutex> hold(BellBudgetLock);
        // The lock covers only the budget, so the beep and its pause run without it.
        if (!BellBudget.Take(BELL_GAP_MS, SteadyMs())) return;
    }
    Beep(1000);
    SleepMs(20);
}

void RingBell()
{
    if (EmulationBeep) EmulationBeep();
}

// Replies owed to the remote side, kept while the thread holds the writer lock and sent once it
// lets go. A remote side that asks faster than paced replies can go out loses the surplus: the
// replies of one slice may take about ReplyBudgetMs to send, and pacing replies takes at most a
// quarter of the thread's time once a second's worth is spent.
enum : int { ReplyBudgetMs = 150, ReplyBudgetBytes = 1024 };
// Thread-local, so each thread's queue and budget are its own and need no lock.
thread_local FloodBudget PacedReplyBudget{1000, 250};
thread_local std::vector<std::string> RepliesOwed;
thread_local size_t RepliesOwedBytes = 0;

void SendRepliesOwed()
{
    std::vector<std::string> replies;
    // Swapping first empties the queue before any reply is sent, so a reply queued during sending
    // lands in a new queue, not in the vector being walked.
    replies.swap(RepliesOwed);
    RepliesOwedBytes = 0;
    for (const std::string &reply : replies)
        if (EmulationSendPaced) EmulationSendPaced(reply.c_str());
}

bool ReplyFits(size_t length)
{
    const int pacing = Config.Pacing > 0 ? Config.Pacing : 0;
    if (!RepliesOwed.empty()) {
        size_t budget = ReplyBudgetBytes;
        // Only a reply that joins others meets this cap, so the first always passes here. With
        // pacing 5 ms per character the cap is 150 / 5 = 30 bytes; with pacing 0 it stays 1024.
        if (pacing > 0) budget = std::min<size_t>(budget, ReplyBudgetMs / size_t(pacing));
        if (RepliesOwedBytes + length > budget) return false;
    }
    // The cost is capped at the capacity so a reply longer than the bucket can still go once the
    // bucket is full. For example, 200 bytes at pacing 10 would cost 2000 but costs 1000. With
    // pacing 0 the cost is 0 and the take always succeeds.
    const double cost = std::min(double(length) * pacing, PacedReplyBudget.capacity);
    return PacedReplyBudget.Take(cost, SteadyMs());
}

int IgnoreChar(int, int) { return 1; }
void Nothing() {}

// Every slot callable, so code that runs before the first selection (or an early exit) is safe.
const EmulationOperations NoEmulation = {
    EmulationNothing, EmulationNothing, IgnoreChar, Nothing, EmulationKeyUnchanged, Nothing,
    Nothing, Nothing, nullptr};

}  // namespace

void (*EmulationBeep)() = CommonBeep;
void (*EmulationSendPaced)(const char *s) = SendReply;

const EmulationOperations &ActiveEmulation()
{
    const EmulationOperations *row = EmulationOps.load(std::memory_order_acquire);
    return row ? *row : NoEmulation;
}

// The current row is stopped even when n is out of range, and is then started again.
int SelectEmulation(int n)
{
    const EmulationOperations *row = EmulationOps.load();
    if (row && row->Stop) row->Stop();
    if (n >= 0 && n < EMULATION_COUNT) {
        row = EmulationRows[n];
        EmulationOps.store(row, std::memory_order_release);
    }
    // The result is -1 only when nothing was ever selected and n is out of range.
    return row ? row->Start() : -1;
}

void EmulateText(const char *s)
{
    const EmulationOperations &emulation = ActiveEmulation();
    for (; *s; ++s) {
        // The cast to unsigned char makes bytes above 127 arrive as 128-255 rather than negative.
        int c = static_cast<unsigned char>(*s);
        emulation.ReceiveChar(c, c);
    }
}

void EmulateMessage(const char *s, int fg, int bg)
{
    int attr = TermGetAttr();
    TermSetFg(fg);
    TermSetBg(bg);
    EmulateText(s);
    // The refresh comes before the attribute is restored, so the message shows in its own colours.
    ActiveEmulation().Refresh();
    TermSetAttr(attr);
}

bool FloodBudget::Take(double cost, int64_t nowMs)
{
    // A negative `left` means never used, so the bucket starts full. Time that stands still or
    // goes back earns nothing but still moves lastMs. For example, with capacity 250, 1000 per
    // second and left at 0, a take 100 ms later sees 100 and fails on a cost of 250; a failed take
    // spends nothing.
    if (left < 0) {
        left = capacity;
    } else if (nowMs > lastMs) {
        left = std::min(capacity, left + double(nowMs - lastMs) * perSecond / 1000.0);
    }
    lastMs = nowMs;
    if (cost > left) return false;
    left -= cost;
    return true;
}

void EmulationBell()
{
    TermAfterRelease(RingBell);
}

void EmulationReply(const char *s)
{
    if (!s) return;
    // Outside the writer lock the reply goes out at once, without any budget check.
    if (!TermWriterHeld()) {
        if (EmulationSendPaced) EmulationSendPaced(s);
        return;
    }
    const size_t length = std::strlen(s);
    // A reply that does not fit is dropped without notice.
    if (!ReplyFits(length)) return;
    RepliesOwed.emplace_back(s, length);
    RepliesOwedBytes += length;
    TermAfterRelease(SendRepliesOwed);
}

int EmulationAutoWrapOn()
{
    TermSetWrap(1);
    LineSetWrap(1);
    return 0;
}

int EmulationNothing() { return 0; }
void EmulationNoSetup() {}
int EmulationKeyUnchanged(int key) { return key; }
void EmulationRefresh() { TermPaint(); }

void ResetEmulationState()
{
    // With the pointer null, ActiveEmulation returns the no-op row again.
    EmulationOps.store(nullptr);
    AnsiEmu = AnsiState{};
    QuorixEmu = AnsiState{};
    QuorixRemoteKeyboard = 0;
    Vt100Emu = Vt100State{};
    Vt100Settings = Vt100SettingsRecord{};
    EmulationBeep = CommonBeep;
    EmulationSendPaced = SendReply;
    {
        std::lock_guard<std::mutex> hold(BellBudgetLock);
        BellBudget = FloodBudget{BELL_GAP_MS, 1000};
    }
    // The reply budget and the replies owed of the calling thread.
    PacedReplyBudget = FloodBudget{1000, 250};
    RepliesOwed.clear();
    RepliesOwedBytes = 0;
}
