#include "screen/term_screen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/thread/sync.h"
#include "screen/console.h"

TermScreenState TermScreen;
long (*TermReceiveBacklog)() = nullptr;

namespace {

// A lock taken once per character must cost little: one atomic exchange each way when nobody
// waits, and a futex sleep when someone does (free, held, held with sleepers).
class UpdateMutex {
public:
    void lock() {
        int expected = 0;
        if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) LockSlow();
    }
    bool try_lock() {
        int expected = 0;
        return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    void unlock() {
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    void LockSlow() {
        while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2);
    }
    std::atomic<int> state_{0};
};

// The writer lock. A writer takes it once around a slice of received bytes, an echoed key or a
// message; the Term* operations inside then find it held by their own thread and pay only a
// look at a thread-local count. The mutex alone is not fair: a writer in a tight loop (the
// receive thread in a flood) takes it again before a woken sleeper runs. So a thread that finds
// it taken announces itself as the next owner, and every other thread, the one that just let go
// included, stands aside until that one has it. PaintLock lets only one painter in; a second
// one gives up after 1 ms instead of queueing.
UpdateMutex UpdateLock;
TimedMutex PaintLock;
std::atomic<bool> NextOwnerWaiting{false};
std::mutex WaitLock;
std::condition_variable NextOwnerServed;
thread_local int HeldDepth = 0;

// Work a writer asked to have done once it has let go of the lock (a beep, a reply to the
// remote side): nothing slow or blocking happens while the lock is held.
enum : int { AFTER_RELEASE_SLOTS = 4 };
thread_local void (*AfterRelease[AFTER_RELEASE_SLOTS])() = {};

void TakeWriterLock()
{
    for (;;) {
        if (!NextOwnerWaiting.load(std::memory_order_acquire) && UpdateLock.try_lock()) return;
        std::unique_lock<std::mutex> hold(WaitLock);
        if (!NextOwnerWaiting.load()) {
            NextOwnerWaiting.store(true);
            break;
        }
        NextOwnerServed.wait(hold, [] { return !NextOwnerWaiting.load(); });
    }
    UpdateLock.lock();
    {
        std::lock_guard<std::mutex> hold(WaitLock);
        NextOwnerWaiting.store(false);
    }
    NextOwnerServed.notify_all();
}

void RunAfterRelease()
{
    for (auto &slot : AfterRelease) {
        void (*fn)() = slot;
        slot = nullptr;
        if (fn) fn();
    }
}

using Update = TermWriterHold;

enum : long { IMMEDIATE_PAINT_BACKLOG = 2048 };

TermScreenState &S = TermScreen;

// The region as stored may be anything; every use goes through these so that no row outside
// the screen is ever addressed. A region that makes no sense means the whole screen.
int RegionTop()
{
    int top = std::clamp(S.top, 1, S.rows), bottom = std::clamp(S.bottom, 1, S.rows);
    return top <= bottom ? top : 1;
}

int RegionBottom()
{
    int top = std::clamp(S.top, 1, S.rows), bottom = std::clamp(S.bottom, 1, S.rows);
    return top <= bottom ? bottom : S.rows;
}

// The repaint thread sleeps here while nothing changes; the first change wakes it.
std::atomic<bool> PainterAsleep{false};
std::mutex DirtyWaitLock;
std::condition_variable DirtyArrived;

void WakePainter()
{
    std::lock_guard<std::mutex> hold(DirtyWaitLock);
    PainterAsleep.store(false);
    DirtyArrived.notify_one();
}

// A cursor that moves without a cell change must wake the painter too. The painter announces
// its sleep before it looks under the writer lock, so either it sees the move or the mover sees
// it asleep.
void NoteCursorMoved()
{
    if (PainterAsleep.load()) WakePainter();
}

// Rows changed since the last paint; a paint copies these rows only.
bool RowDirty[TERM_MAX_ROWS];

inline void MarkDirty(int from, int to)
{
    if (S.dirtyStart < 0 || from < S.dirtyStart) S.dirtyStart = from;
    if (to > S.dirtyEnd) S.dirtyEnd = to;
    for (int row = from / TERM_ROW_BYTES; row <= to / TERM_ROW_BYTES; ++row) RowDirty[row] = true;
    if (PainterAsleep.load()) WakePainter();
}

void BlankCells(uint8_t *p, int count, uint8_t attr)
{
    for (int i = 0; i < count; ++i) {
        p[2 * i] = ' ';
        p[2 * i + 1] = attr;
    }
}

void MarkRowsDirty(int top, int bottom)
{
    MarkDirty((top - 1) * TERM_ROW_BYTES, bottom * TERM_ROW_BYTES - 1);
}

void ScrollUpLocked(int top, int bottom, int n)
{
    top = std::max(top, 1);
    bottom = std::min(bottom, S.rows);
    if (!S.cells || top > bottom || n <= 0) return;
    n = std::min(n, bottom - top + 1);
    uint8_t *base = S.cells + (top - 1) * TERM_ROW_BYTES;
    size_t keep = size_t(bottom - top + 1 - n) * TERM_ROW_BYTES;
    std::memmove(base, base + n * TERM_ROW_BYTES, keep);
    BlankCells(base + keep, n * TERM_COLS, S.attr);
    MarkRowsDirty(top, bottom);
}

void ScrollDownLocked(int top, int bottom, int n)
{
    top = std::max(top, 1);
    bottom = std::min(bottom, S.rows);
    if (!S.cells || top > bottom || n <= 0) return;
    n = std::min(n, bottom - top + 1);
    uint8_t *base = S.cells + (top - 1) * TERM_ROW_BYTES;
    size_t keep = size_t(bottom - top + 1 - n) * TERM_ROW_BYTES;
    std::memmove(base + n * TERM_ROW_BYTES, base, keep);
    BlankCells(base, n * TERM_COLS, S.attr);
    MarkRowsDirty(top, bottom);
}

// Called after row was increased by one; reports whether the screen scrolled.
bool LineFeedLocked()
{
    int top = RegionTop(), bottom = RegionBottom();
    bool scrolled = false;
    if (S.origin) {
        if (S.row > bottom) {
            ScrollUpLocked(top, bottom, 1);
            S.row = bottom;
            scrolled = true;
        }
    } else if (S.row - 1 == bottom) {
        ScrollUpLocked(top, bottom, 1);
        S.row = bottom;
        scrolled = true;
    }
    if (S.row > S.rows) S.row = S.rows;  // below the region: stop at the last row
    return scrolled;
}

inline void PlaceLocked(uint8_t c, bool &scrolled)
{
    if (S.col > TERM_COLS) {
        if (S.wrap) {
            S.col = 1;
            ++S.row;
            if (LineFeedLocked()) scrolled = true;
        } else {
            S.col = TERM_COLS;
        }
    }
    int at = (S.row - 1) * TERM_ROW_BYTES + (S.col - 1) * 2;
    S.cells[at] = c;
    S.cells[at + 1] = S.attr;
    MarkDirty(at, at + 1);
    ++S.col;
}

void ClearLocked()
{
    if (!S.cells) return;
    BlankCells(S.cells, S.rows * TERM_COLS, S.attr);
    S.row = 1;
    S.col = 1;
    MarkDirty(0, S.rows * TERM_ROW_BYTES - 1);
}

void PaintAfterScroll()
{
    long backlog = TermReceiveBacklog ? TermReceiveBacklog() : 0;
    if (backlog < IMMEDIATE_PAINT_BACKLOG) TermPaint();
}

}  // namespace

TermWriterHold::TermWriterHold()
{
    if (HeldDepth++ == 0) TakeWriterLock();
}

TermWriterHold::~TermWriterHold() {
    if (--HeldDepth != 0) return;
    UpdateLock.unlock();
    RunAfterRelease();
}

bool TermWriterHeld() { return HeldDepth > 0; }

void TermAfterRelease(void (*fn)())
{
    if (HeldDepth == 0) {
        fn();
        return;
    }
    for (auto &slot : AfterRelease) {
        if (slot == fn) return;
        if (!slot) {
            slot = fn;
            return;
        }
    }
    // More kinds of work than slots cannot happen with the few callers there are; do it now
    // rather than lose it.
    fn();
}

void TermInit(int rows)
{
    static bool firstCall = true;
    rows = std::clamp(rows, 1, int(TERM_MAX_ROWS));
    {
        Update hold;
        if (firstCall) {
            S.wrap = 1;
            S.origin = 1;
            firstCall = false;
        }
        // An array from an earlier, smaller screen cannot hold the new rows.
        if (S.cells && S.size < rows * TERM_ROW_BYTES) {
            std::free(S.cells);
            S.cells = nullptr;
        }
        if (!S.cells) {
            S.cells = static_cast<uint8_t *>(std::malloc(size_t(rows) * TERM_ROW_BYTES));
            S.size = S.cells ? rows * TERM_ROW_BYTES : 0;
        }
        if (!S.cells) {
            S.rows = 0;
            return;
        }
        S.attr = 7;
        S.rows = rows;
        S.top = 1;
        S.bottom = rows;
        S.shownCol = S.shownRow = -1;
        ClearLocked();
    }
    TermPaint();
}

void TermFree()
{
    Update hold;
    std::free(S.cells);
    S.cells = nullptr;
    S.size = 0;
    S.rows = 0;
    S.row = S.col = 1;
    S.dirtyStart = S.dirtyEnd = -1;
    std::fill(std::begin(RowDirty), std::end(RowDirty), false);
}

void TermClear()
{
    Update hold;
    ClearLocked();
}

void TermGotoXY(int x, int y)
{
    {
        Update hold;
        if (!S.cells) return;
        y = std::clamp(y, 1, S.rows);
        S.col = std::clamp(x, 1, int(TERM_COLS));
        if (S.origin) {
            int top = RegionTop(), bottom = RegionBottom();
            S.row = std::min(top + y - 1, bottom);
        } else {
            S.row = y;
        }
    }
    NoteCursorMoved();
}

void TermWriteBytes(const uint8_t *s, size_t n)
{
    Update hold;
    bool scrolled = false;
    for (size_t i = 0; i < n && S.cells; ++i) {
        uint8_t c = s[i];
        switch (c) {
        case 8:
            if (S.col > 1) --S.col;
            NoteCursorMoved();
            continue;
        case 10:
            ++S.row;
            if (LineFeedLocked()) scrolled = true;
            NoteCursorMoved();
            continue;
        case 13:
            S.col = 1;
            NoteCursorMoved();
            continue;
        default:
            if (S.col <= TERM_COLS) {
                // A stretch that fits in the row goes in at once, marked dirty once.
                size_t end = i + 1;
                const size_t most = i + size_t(TERM_COLS - S.col + 1);
                while (end < n && end < most && s[end] != 8 && s[end] != 10 && s[end] != 13) ++end;
                const int at = (S.row - 1) * TERM_ROW_BYTES + (S.col - 1) * 2;
                uint8_t *cell = S.cells + at;
                for (size_t k = i; k < end; ++k) {
                    *cell++ = s[k];
                    *cell++ = S.attr;
                }
                MarkDirty(at, at + int(end - i) * 2 - 1);
                S.col += int(end - i);
                i = end - 1;
            } else {
                PlaceLocked(c, scrolled);
            }
        }
        // A scroll is painted once the next character stands on the new line.
        if (scrolled) {
            scrolled = false;
            PaintAfterScroll();
        }
    }
}

void TermWrite(const char *s)
{
    TermWriteBytes(reinterpret_cast<const uint8_t *>(s), std::strlen(s));
}

void TermWriteChar(uint8_t c)
{
    if (c == 8 || c == 10 || c == 13) {
        TermWriteBytes(&c, 1);
        return;
    }
    Update hold;
    if (!S.cells) return;
    bool scrolled = false;
    PlaceLocked(c, scrolled);
    if (scrolled) PaintAfterScroll();
}

void TermSetFg(int c)
{
    Update hold;
    S.attr = uint8_t((S.attr & 0x70) | (c & 0x0F) | ((c & 0x10) * 8));
}

void TermSetBg(int c)
{
    Update hold;
    S.attr = uint8_t((S.attr & 0x8F) | ((c * 16) & 0x70));
}

void TermSetAttr(int a)
{
    Update hold;
    S.attr = uint8_t(a);
}

int TermGetAttr()
{
    Update hold;
    return S.attr;
}

void TermSetWrap(int flag)
{
    Update hold;
    S.wrap = flag;
}

void TermSetRegion(int top, int bottom, int origin)
{
    Update hold;
    S.top = top;
    S.bottom = bottom;
    S.origin = origin;
}

int TermGetCol()
{
    Update hold;
    return S.col;
}

int TermGetRow()
{
    Update hold;
    if (S.origin && S.rows > 0) return S.row - RegionTop() + 1;
    return S.row;
}

void TermScrollUp(int top, int bottom, int n)
{
    Update hold;
    ScrollUpLocked(top, bottom, n);
}

void TermScrollDown(int top, int bottom, int n)
{
    Update hold;
    ScrollDownLocked(top, bottom, n);
}

namespace {

uint8_t *CursorCell()
{
    return S.cells + (S.row - 1) * TERM_ROW_BYTES + (std::min(S.col, int(TERM_COLS)) - 1) * 2;
}

int CellsToRowEnd() { return TERM_COLS - std::min(S.col, int(TERM_COLS)) + 1; }

void MarkCursorRow() { MarkRowsDirty(S.row, S.row); }

}  // namespace

void TermInsertChars(int n)
{
    Update hold;
    if (!S.cells || n <= 0) return;
    int room = CellsToRowEnd();
    n = std::min(n, room);
    uint8_t *at = CursorCell();
    std::memmove(at + 2 * n, at, size_t(room - n) * 2);
    BlankCells(at, n, S.attr);
    if (S.col > TERM_COLS) S.col = TERM_COLS;
    MarkCursorRow();
}

void TermDeleteChars(int n)
{
    Update hold;
    if (!S.cells || n <= 0) return;
    int room = CellsToRowEnd();
    n = std::min(n, room);
    uint8_t *at = CursorCell();
    std::memmove(at, at + 2 * n, size_t(room - n) * 2);
    BlankCells(at + 2 * (room - n), n, S.attr);
    if (S.col > TERM_COLS) S.col = TERM_COLS;
    MarkCursorRow();
}

void TermEraseChars(int n)
{
    Update hold;
    if (!S.cells || n <= 0) return;
    BlankCells(CursorCell(), std::min(n, CellsToRowEnd()), S.attr);
    MarkCursorRow();
}

void TermInsertLines(int n)
{
    {
        Update hold;
        if (!S.cells || S.row < RegionTop() || S.row > RegionBottom()) return;
        ScrollDownLocked(S.row, RegionBottom(), n);
        S.col = 1;
    }
    NoteCursorMoved();
}

void TermDeleteLines(int n)
{
    {
        Update hold;
        if (!S.cells || S.row < RegionTop() || S.row > RegionBottom()) return;
        ScrollUpLocked(S.row, RegionBottom(), n);
        S.col = 1;
    }
    NoteCursorMoved();
}

void TermPaint()
{
    // A writer that scrolled paints inside its own hold; it never waits for another painter.
    const bool writer = HeldDepth > 0;
    if (writer ? !PaintLock.try_lock() : !PaintLock.try_lock_for(std::chrono::milliseconds(1))) return;
    if (!writer) TakeWriterLock();

    if (S.cells) {
        ConsoleBatch batch;
        int shownCol = S.col > TERM_COLS ? TERM_COLS : S.col;
        if (S.col != S.shownCol || S.row != S.shownRow) {
            SetHardwareCursor(S.row - 1, shownCol - 1);
            S.shownCol = S.col;
            S.shownRow = S.row;
        }
        if (S.dirtyStart >= 0) {
            // Each run of changed rows in one copy; rows between changes are left alone.
            int last = std::min(S.dirtyEnd / TERM_ROW_BYTES, S.rows - 1);
            for (int row = S.dirtyStart / TERM_ROW_BYTES; row <= last; ++row) {
                if (!RowDirty[row]) continue;
                int end = row;
                while (end < last && RowDirty[end + 1]) ++end;
                WriteCells(S.cells + row * TERM_ROW_BYTES, size_t(end - row + 1) * TERM_ROW_BYTES,
                           row, 0);
                row = end;
            }
            std::fill(std::begin(RowDirty), std::end(RowDirty), false);
            S.dirtyStart = S.dirtyEnd = -1;
        }
    }
    if (!writer) UpdateLock.unlock();
    PaintLock.unlock();
}

bool TermIsDirty()
{
    Update hold;
    return S.dirtyStart != -1;
}

bool TermWaitDirty(int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    // Announced before the look, so that a change made after the look finds the painter asleep
    // and wakes it.
    PainterAsleep.store(true);
    {
        Update look;
        if (S.dirtyStart != -1 || S.col != S.shownCol || S.row != S.shownRow) {
            PainterAsleep.store(false);
            return true;
        }
    }
    std::unique_lock<std::mutex> hold(DirtyWaitLock);
    bool woken = true;
    while (PainterAsleep.load() && !ConsoleOutputPending()) {
        if (ms < 0) {
            DirtyArrived.wait(hold);
        } else if (DirtyArrived.wait_until(hold, deadline) == std::cv_status::timeout) {
            woken = false;
            break;
        }
    }
    PainterAsleep.store(false);
    return woken;
}

// The console notes its pending output before it calls this; the painter announces its sleep
// before it looks at that note, so one of the two sees the other.
void TermWakePainter()
{
    if (PainterAsleep.load()) WakePainter();
}

void TermRepaintPass()
{
    TermWaitDirty(-1);
    // At most one terminal write a frame: what changes meanwhile goes out with it.
    if (int ms = ConsoleMsToNextFrame(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    TermPaint();
    ConsoleShowPending();
}
