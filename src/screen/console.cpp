/*
 * Keeps an in-memory copy of a text screen, two bytes per cell (character, then attribute), with a
 * window and a text cursor in 1-based screen coordinates, and mirrors each change to an attached
 * ConsoleBackend. Output calls lock Screen::mutex, change the cells, send the changed spans
 * through ShowSpan and end with Flush. Flush writes at once, or, while a painter is registered,
 * marks output pending so that the painter writes a whole frame. Keys are read through
 * NextKeyCode, where the reader lock keeps one thread at a time in the backend's ReadKey. Peeks
 * park codes in pending, and GetKey splits an extended key into a 0 and then its scan code.
 * Attaching and resuming repaint the backend from the stored cells.
 */
#include "screen/console.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console_backend.h"
#include "platform/sync.h"
#include "screen/line_editor.h"

// When false, a line feed on the window's bottom row leaves the cursor on that row and later text
// overwrites it; ResetScreenState sets it to true.
bool ScrollOnWrite = false;

namespace {

constexpr int Columns = ConsoleBackend::Columns;
constexpr uint8_t NormalAttribute = 7;

// Everything below is guarded by Screen::mutex; keys have their own locks so that a thread
// waiting for a key never holds up output.
struct Screen {
    // Blanks the initial 25-row screen in NormalAttribute.
    Screen()
    {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = NormalAttribute;
        }
    }

    std::mutex mutex;
    std::atomic<ConsoleBackend *> backend{nullptr};
    // Row-major, so row r, column c (1-based) starts at byte ((r-1)*Columns + (c-1))*2.
    std::vector<uint8_t> cells = std::vector<uint8_t>(size_t(25) * Columns * 2);
    int rows = 25;
    int tallRows = 0;                     // rows of the tall mode once known
    int left = 1, top = 1, right = Columns, bottom = 25;  // window, screen-absolute
    int x = 1, y = 1;                     // text cursor, screen-absolute
    uint8_t attribute = NormalAttribute;
    int mode = TEXT_MODE_25;
    int rememberedMode = 0;               // mode before the first switch; 0 until then
    int rememberedRows = 25;
    int cursorShape = CURSOR_BLOCK;
    int cursorRow = 0, cursorCol = 0;     // shown cursor, 0-based
};

struct Keys {
    std::mutex mutex;                     // pending and extendedHalf
    std::deque<int> pending;              // codes taken from the backend by a peek
    int extendedHalf = 0;                 // scan code GetKey still owes its caller
    TimedMutex reader;              // one thread at a time inside the backend's ReadKey
};

Screen &S()
{
    // A function-local static is constructed once, on first use, and C++ makes that initialization
    // thread-safe.
    static Screen screen;
    return screen;
}

Keys &K()
{
    static Keys keys;
    return keys;
}

void BlankCells(uint8_t *cell, size_t count, uint8_t attribute)
{
    for (size_t i = 0; i < count; ++i) {
        cell[2 * i] = ' ';
        cell[2 * i + 1] = attribute;
    }
}

// Callers must pass a row within 1..rows and a column within 1..Columns; nothing here checks them.
uint8_t *CellAt(Screen &s, int row, int col)  // 1-based
{
    return &s.cells[(size_t(row - 1) * Columns + (col - 1)) * 2];
}

// Sends cells of one row, columns from..to (1-based, inclusive), to the backend.
void ShowSpan(Screen &s, int row, int from, int to)
{
    // A span with from greater than to sends nothing; otherwise to-from+1 cells go out from a
    // pointer into the stored row.
    if (ConsoleBackend *b = s.backend.load(); b && from <= to)
        b->PutCells(row - 1, from - 1, CellAt(s, row, from), to - from + 1);
}

void ShowWindowRows(Screen &s, int fromRow, int toRow)
{
    for (int row = fromRow; row <= toRow; ++row)
        ShowSpan(s, row, s.left, s.right);
}

// The 0-based position is stored so that attaching and resuming can restore it.
void ShowCursorAt(Screen &s, int row, int col)
{
    s.cursorRow = row;
    s.cursorCol = col;
    if (ConsoleBackend *b = s.backend.load())
        b->SetCursor(row, col);
}

void FollowTextCursor(Screen &s)
{
    ShowCursorAt(s, s.y - 1, s.x - 1);
}

// While a painter is registered it writes to the terminal: output operations only note that
// something is to be shown and wake it, so a burst of them costs one terminal write.
std::atomic<void (*)()> Painter{nullptr};
std::atomic<bool> OutputPending{false};
// Starts far in the past, so the first Flush finds a frame interval long gone; half of INT64_MIN
// keeps NowNs() minus it within range.
std::atomic<int64_t> LastShownNs{INT64_MIN / 2};
// Raised by ConsoleBatch on this thread only; while it is nonzero, Flush always leaves the write
// to the painter.
thread_local int BatchDepth = 0;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ShowPendingNow(ConsoleBackend *b)
{
    // exchange clears the flag in one step, so of a painter and a Flush racing, only one writes
    // the pending output; a second call finds nothing to do.
    if (!OutputPending.exchange(false))
        return;
    b->Flush();
    // A frame counts from the end of the write: a slow terminal gets fewer, larger frames.
    LastShownNs.store(NowNs());
}

void Flush(Screen &s)
{
    ConsoleBackend *b = s.backend.load();
    if (!b)
        return;
    // If ConsoleFrameMs were 20 and the last write ended 5 ms ago, the change would be left to the
    // painter; 25 ms after, it would be written here.
    if (void (*wake)() = Painter.load()) {
        OutputPending.store(true);
        // A lone change (the clock, a prompt) goes out at once from here, so the painter is not
        // woken for it; within a frame of the last write the painter collects the changes.
        if (BatchDepth == 0 && NowNs() - LastShownNs.load() >= int64_t(ConsoleFrameMs) * 1000000)
            ShowPendingNow(b);
        else
            wake();
        return;
    }
    // Without a painter every call writes straight through.
    b->Flush();
}

void ScrollWindowUp(Screen &s)
{
    // Moves only the window's columns up one row, blanks the bottom row in the current attribute
    // and resends the whole window.
    for (int row = s.top; row < s.bottom; ++row)
        std::copy_n(CellAt(s, row + 1, s.left), (s.right - s.left + 1) * 2, CellAt(s, row, s.left));
    BlankCells(CellAt(s, s.bottom, s.left), s.right - s.left + 1, s.attribute);
    ShowWindowRows(s, s.top, s.bottom);
}

void LineFeed(Screen &s)
{
    // On the bottom row, with ScrollOnWrite false, y stays put.
    if (s.y < s.bottom)
        ++s.y;
    else if (ScrollOnWrite)
        ScrollWindowUp(s);
}

// Writes one character in the current attribute; returns true when it rang the bell.
bool PutOne(Screen &s, uint8_t c)
{
    // \r goes to the window's left edge, \n only moves down (the column stays), \b stops at the
    // left edge, and \a only reports the bell.
    switch (c) {
    case '\r':
        s.x = s.left;
        return false;
    case '\n':
        LineFeed(s);
        return false;
    case '\b':
        if (s.x > s.left)
            --s.x;
        return false;
    case '\a':
        return true;
    default:
        break;
    }
    // Past the right edge the cursor wraps to the left edge of the next line, which may scroll the
    // window.
    uint8_t *cell = CellAt(s, s.y, s.x);
    cell[0] = c;
    cell[1] = s.attribute;
    ShowSpan(s, s.y, s.x, s.x);
    if (++s.x > s.right) {
        s.x = s.left;
        LineFeed(s);
    }
    return false;
}

void PutText(const char *text, size_t length)
{
    Screen &s = S();
    // Any number of \a in one call ring the bell once, after the screen lock is released.
    bool bell = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (size_t i = 0; i < length; ++i)
            bell |= PutOne(s, uint8_t(text[i]));
        FollowTextCursor(s);
        Flush(s);
    }
    ConsoleBackend *b = s.backend.load();
    if (bell && b)
        b->Bell();
}

bool ValidRect(const Screen &s, int left, int top, int right, int bottom)
{
    // Inclusive bounds in 1-based screen coordinates; an empty or inverted rectangle is rejected.
    return left >= 1 && left <= right && right <= Columns && top >= 1 && top <= bottom &&
           bottom <= s.rows;
}

// Resizes the screen to rows; the window becomes the whole screen and the cursor goes home.
void ChangeRows(Screen &s, int rows)
{
    // Clamped to 1..MaxRows, so an out-of-range request still changes the screen.
    rows = std::clamp(rows, 1, ConsoleBackend::MaxRows);
    if (rows != s.rows) {
        std::vector<uint8_t> cells(size_t(rows) * Columns * 2);
        BlankCells(cells.data(), size_t(rows) * Columns, NormalAttribute);
        // The row stride does not change, so the old prefix keeps content row for row: going from
        // 25 to 50 rows keeps 25 rows and adds 25 blank ones, while shrinking drops the bottom
        // rows.
        std::copy_n(s.cells.begin(), std::min(s.cells.size(), cells.size()), cells.begin());
        s.cells = std::move(cells);
        s.rows = rows;
        if (ConsoleBackend *b = s.backend.load()) {
            b->SetRows(rows);
            // After SetRows the whole new screen is resent.
            b->PutCells(0, 0, s.cells.data(), rows * Columns);
        }
    }
    // Runs even when the row count is unchanged, so every call resets the window and sends the
    // cursor home.
    s.left = 1;
    s.top = 1;
    s.right = Columns;
    s.bottom = rows;
    s.x = s.left;
    s.y = s.top;
    FollowTextCursor(s);
    Flush(s);
}

int TallRows(Screen &s)
{
    // A count above 25 from SetConsoleRows wins; otherwise the backend decides, or 50 is used when
    // none is attached.
    if (s.tallRows > 25)
        return s.tallRows;
    ConsoleBackend *b = s.backend.load();
    return b ? b->TallRows() : 50;
}

// A key code from the keys a peek set aside, or from the backend within waitMs.
int NextKeyCode(int waitMs)
{
    Keys &k = K();
    {
        // A parked code is returned without taking the reader lock.
        std::lock_guard<std::mutex> lock(k.mutex);
        if (!k.pending.empty()) {
            int code = k.pending.front();
            k.pending.pop_front();
            return code;
        }
    }
    ConsoleBackend *b = S().backend.load();
    if (!b)
        return 0;
    auto start = std::chrono::steady_clock::now();
    // A negative waitMs waits for the lock without limit; otherwise it gives up and returns 0
    // after waitMs.
    std::unique_lock<TimedMutex> reading(k.reader, std::defer_lock);
    if (waitMs < 0)
        reading.lock();
    else if (!reading.try_lock_for(std::chrono::milliseconds(waitMs)))
        return 0;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        // Checked again: a peek that held the reader lock may have parked a code while this thread
        // waited.
        if (!k.pending.empty()) {
            int code = k.pending.front();
            k.pending.pop_front();
            return code;
        }
    }
    // Time spent on the lock comes off the wait: waitMs 100 with 30 ms spent leaves 70. A waitMs
    // of 0 or below passes through unchanged.
    int left = waitMs;
    if (waitMs > 0) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        left = std::max(0, waitMs - int(spent.count()));
    }
    // Keeps the character in the low byte and the scan code in the next byte.
    return b->ReadKey(left) & 0xFFFF;
}

}  // namespace

void ConsoleAttach(ConsoleBackend *backend)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null backend is stored too; output then changes only the stored cells.
    s.backend.store(backend);
    if (!backend)
        return;
    // A newly attached backend gets the full screen, the cursor shape and the cursor position at
    // once.
    backend->SetRows(s.rows);
    backend->PutCells(0, 0, s.cells.data(), s.rows * Columns);
    backend->SetCursorShape(s.cursorShape);
    backend->SetCursor(s.cursorRow, s.cursorCol);
    backend->Flush();
}

bool ConsoleHasColours()
{
    ConsoleBackend *b = S().backend.load();
    // Reports colours when no backend is attached.
    return b == nullptr || b->HasColours();
}

ConsoleBackend *ConsoleCurrent()
{
    return S().backend.load();
}

void SetTextWindow(int left, int top, int right, int bottom)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An invalid rectangle leaves the window and cursor unchanged.
    if (!ValidRect(s, left, top, right, bottom))
        return;
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    s.x = left;
    s.y = top;
    FollowTextCursor(s);
    Flush(s);
}

void GotoXY(int x, int y)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Coordinates are window-relative: with the window's left edge at 10, x = 1 is screen column
    // 10. A position outside the window is ignored.
    if (x < 1 || y < 1 || x > s.right - s.left + 1 || y > s.bottom - s.top + 1)
        return;
    s.x = s.left + x - 1;
    s.y = s.top + y - 1;
    FollowTextCursor(s);
    Flush(s);
}

int WhereX()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.x - s.left + 1;
}

int WhereY()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.y - s.top + 1;
}

void SetTextColor(int c)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Keeps bits 0x70 of the attribute and takes bits 0x8F from c: an attribute of 0x17 with c
    // 0x0E gives 0x1E.
    s.attribute = uint8_t((s.attribute & 0x70) | (c & 0x8F));
}

void SetTextBackground(int c)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Keeps bits 0x8F and puts the low three bits of c into bits 4 to 6: an attribute of 0x0E with
    // c 2 gives 0x2E.
    s.attribute = uint8_t((s.attribute & 0x8F) | ((c & 0x07) << 4));
}

void SetTextAttr(int a)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.attribute = uint8_t(a);
}

void GetTextInfo(TextInfo &info)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    info.winLeft = s.left;
    info.winTop = s.top;
    info.winRight = s.right;
    info.winBottom = s.bottom;
    info.attribute = s.attribute;
    info.normalAttribute = NormalAttribute;
    info.currentMode = s.mode;
    info.screenHeight = s.rows;
    info.screenWidth = Columns;
    info.curX = s.x - s.left + 1;
    info.curY = s.y - s.top + 1;
}

int ConsolePrintf(const char *fmt, ...)
{
    char small[512];
    va_list args;
    va_start(args, fmt);
    // vsnprintf returns the full length it needs. A length of 512 or more did not fit with its
    // terminating zero, so the arguments are started again and formatted into a buffer of the
    // right size.
    int length = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    // A negative result from vsnprintf is returned as is and nothing is written.
    if (length < 0)
        return length;
    if (size_t(length) < sizeof small) {
        PutText(small, size_t(length));
        return length;
    }
    std::vector<char> big(size_t(length) + 1);
    va_start(args, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    va_end(args);
    PutText(big.data(), size_t(length));
    return length;
}

void ConsolePuts(const char *text)
{
    if (text)
        PutText(text, std::char_traits<char>::length(text));
}

void ConsolePutChar(int c)
{
    // Only the low byte of c is written.
    char one = char(c);
    PutText(&one, 1);
}

void ClearWindow()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int row = s.top; row <= s.bottom; ++row)
        BlankCells(CellAt(s, row, s.left), s.right - s.left + 1, s.attribute);
    ShowWindowRows(s, s.top, s.bottom);
    s.x = s.left;
    s.y = s.top;
    FollowTextCursor(s);
    Flush(s);
}

void ClearToEol()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Blanks from the cursor to the window's right edge; the cursor does not move.
    BlankCells(CellAt(s, s.y, s.x), s.right - s.x + 1, s.attribute);
    ShowSpan(s, s.y, s.x, s.right);
    Flush(s);
}

void ClearLine()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    BlankCells(CellAt(s, s.y, s.left), s.right - s.left + 1, s.attribute);
    ShowSpan(s, s.y, s.left, s.right);
    Flush(s);
}

void SaveRect(int left, int top, int right, int bottom, uint8_t *buf)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!buf || !ValidRect(s, left, top, right, bottom))
        return;
    // buf holds the rows back to back, (right-left+1)*2 bytes each, and must have room for all the
    // rows from top to bottom.
    size_t width = size_t(right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row, buf += width)
        std::copy_n(CellAt(s, row, left), width, buf);
}

void RestoreRect(int left, int top, int right, int bottom, const uint8_t *buf)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!buf || !ValidRect(s, left, top, right, bottom))
        return;
    size_t width = size_t(right - left + 1) * 2;
    bool changed = false;
    for (int row = top; row <= bottom; ++row, buf += width) {
        // Cells that already show what they are to show cost the terminal nothing.
        if (std::equal(buf, buf + width, CellAt(s, row, left)))
            continue;
        std::copy_n(buf, width, CellAt(s, row, left));
        ShowSpan(s, row, left, right);
        changed = true;
    }
    if (changed)
        Flush(s);
}

void SetTextMode(int mode)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the first switch records the starting mode and rows, which TEXT_MODE_REMEMBERED later
    // returns to.
    if (s.rememberedMode == 0) {
        s.rememberedMode = s.mode;
        s.rememberedRows = s.rows;
    }
    int rows;
    if (mode == TEXT_MODE_REMEMBERED) {
        mode = s.rememberedMode;
        rows = s.rememberedRows;
    } else if (mode == TEXT_MODE_TALL) {
        rows = TallRows(s);
    } else {
        // Any mode other than these two becomes the 25-row mode.
        mode = TEXT_MODE_25;
        rows = 25;
    }
    s.mode = mode;
    ChangeRows(s, rows);
}

void SetConsoleRows(int rows)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The same row count is ignored here, so unlike SetTextMode it leaves the window and cursor
    // alone.
    if (rows < 1 || rows > ConsoleBackend::MaxRows || rows == s.rows)
        return;
    // A count above 25 is kept as the size of the tall mode for later TEXT_MODE_TALL switches.
    if (rows > 25)
        s.tallRows = rows;
    s.mode = rows > 25 ? TEXT_MODE_TALL : TEXT_MODE_25;
    ChangeRows(s, rows);
}

int ConsoleRows()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rows;
}

void SetCursorShape(int shape)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Any other shape is ignored.
    if (shape != CURSOR_HIDDEN && shape != CURSOR_BLOCK && shape != CURSOR_UNDERLINE)
        return;
    s.cursorShape = shape;
    if (ConsoleBackend *b = s.backend.load()) {
        b->SetCursorShape(shape);
        Flush(s);
    }
}

int GetKey()
{
    Keys &k = K();
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        // The call after an extended key returns the scan code it owes.
        if (k.extendedHalf) {
            int scan = k.extendedHalf;
            k.extendedHalf = 0;
            return scan;
        }
    }
    int code = 0;
    // Loops past zero codes and returns 0 only once no backend is attached.
    while (code == 0 && S().backend.load())
        code = NextKeyCode(-1);
    int ch = code & 0xFF, scan = (code >> 8) & 0xFF;
    // A 0xE0 lead byte with a scan code is treated like 0, so code 0x48E0 returns 0 and the next
    // call returns 0x48.
    if (ch == 0xE0 && scan != 0)
        ch = 0;
    if (ch == 0 && scan != 0) {
        std::lock_guard<std::mutex> lock(k.mutex);
        k.extendedHalf = scan;
    }
    return ch;
}

int PeekKeyCode()
{
    Keys &k = K();
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        // While a scan code is owed, a peek reports it as scan << 8 with character 0.
        if (k.extendedHalf)
            return k.extendedHalf << 8;
        if (!k.pending.empty())
            return k.pending.front();
    }
    ConsoleBackend *b = S().backend.load();
    if (!b)
        return 0;
    // A thread already waiting inside the backend will get the key; nothing waits here.
    std::unique_lock<TimedMutex> reading(k.reader, std::try_to_lock);
    if (!reading.owns_lock())
        return 0;
    // The key lock stays held across ReadKey(0), which does not wait; a code it returns is parked,
    // so the next read hands it out.
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!k.pending.empty())
        return k.pending.front();
    int code = b->ReadKey(0) & 0xFFFF;
    if (code)
        k.pending.push_back(code);
    return code;
}

int WaitKeyCode()
{
    int code = 0;
    while (code == 0 && S().backend.load())
        code = NextKeyCode(-1);
    return code;
}

namespace {
std::mutex InterruptKeyLock;
int InterruptKeyDepth = 0;
}

InterruptKeyRaisesSignal::InterruptKeyRaisesSignal()
{
    std::lock_guard<std::mutex> lock(InterruptKeyLock);
    // Calls nest; only the first constructor and the last destructor switch the backend.
    if (InterruptKeyDepth++ == 0)
        if (ConsoleBackend *b = S().backend.load())
            b->SetInterruptKeySignal(true);
}

InterruptKeyRaisesSignal::~InterruptKeyRaisesSignal()
{
    std::lock_guard<std::mutex> lock(InterruptKeyLock);
    if (--InterruptKeyDepth == 0)
        if (ConsoleBackend *b = S().backend.load())
            b->SetInterruptKeySignal(false);
}

int WaitKeyCodeOrWake()
{
    // Returns the single read's result, 0 included, where WaitKeyCode would loop on 0.
    if (!S().backend.load())
        return -1;
    return NextKeyCode(-1);
}

int WaitKeyCodeFor(int ms)
{
    // A negative ms becomes 0, a read that does not wait.
    return NextKeyCode(std::max(ms, 0));
}

int TryReadKey(int &ch, int &scan)
{
    int code = NextKeyCode(0);
    ch = code & 0xFF;
    scan = (code >> 8) & 0xFF;
    return code ? 0x40 : 0;  // 0x40: a complete key came
}

void SetKeyboardRaw()
{
    if (ConsoleBackend *b = S().backend.load())
        b->SetKeyboardRaw();
}

void WriteCells(const uint8_t *buf, size_t bytes, int row, int col)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // row and col are 0-based, and the count is clamped to the cells left to the end of the
    // screen: at row 24, column 70 of a 25-row screen 10 cells remain, and further cells flow onto
    // following rows.
    if (!buf || row < 0 || col < 0 || col >= Columns || row >= s.rows)
        return;
    size_t at = (size_t(row) * Columns + col) * 2;
    size_t count = std::min(bytes / 2, s.cells.size() / 2 - at / 2);
    std::copy_n(buf, count * 2, s.cells.begin() + at);
    if (ConsoleBackend *b = s.backend.load()) {
        // The backend gets the caller's buffer with the same clamped count.
        b->PutCells(row, col, buf, int(count));
        Flush(s);
    }
}

void SetHardwareCursor(int row, int col)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Moves only the shown cursor (0-based); the text cursor that output uses stays where it was.
    if (row < 0 || col < 0 || row >= s.rows || col >= Columns)
        return;
    ShowCursorAt(s, row, col);
    Flush(s);
}

void Beep(int frequency)
{
    if (ConsoleBackend *b = S().backend.load())
        b->Bell();
    // The tone's length still paces melodies and alarms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void ConsoleSetTitle(const char *text)
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (ConsoleBackend *b = s.backend.load(); b && text)
        b->SetTitle(text);
}

void ConsoleSuspend()
{
    Screen &s = S();
    // Held under the screen lock, so no output call runs while the backend suspends.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (ConsoleBackend *b = s.backend.load())
        b->Suspend();
}

void ConsoleResume()
{
    Screen &s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    ConsoleBackend *b = s.backend.load();
    if (!b)
        return;
    b->Resume();
    // Resending the stored cells, the shape and the cursor brings the terminal back to the
    // screen's state.
    b->PutCells(0, 0, s.cells.data(), s.rows * Columns);
    b->SetCursorShape(s.cursorShape);
    b->SetCursor(s.cursorRow, s.cursorCol);
    b->Flush();
}

void ConsoleWakeKeyWait()
{
    if (ConsoleBackend *b = S().backend.load())
        b->WakeReader();
}

void ConsoleSetPainter(void (*wake)())
{
    // Removing the painter writes out any output it still had pending.
    Painter.store(wake);
    if (!wake)
        ConsoleShowPending();
}

bool ConsoleOutputPending()
{
    return OutputPending.load();
}

void ConsoleShowPending()
{
    if (ConsoleBackend *b = S().backend.load())
        ShowPendingNow(b);
}

int ConsoleMsToNextFrame()
{
    // Rounded up to whole milliseconds: 1.2 ms left gives 2, and 0 means a frame may be written
    // now.
    int64_t left = LastShownNs.load() + int64_t(ConsoleFrameMs) * 1000000 - NowNs();
    return left > 0 ? int((left + 999999) / 1000000) : 0;
}

ConsoleBatch::ConsoleBatch()
{
    // Batches nest; Flush defers to the painter until the outermost ConsoleBatch on this thread
    // ends.
    ++BatchDepth;
}

ConsoleBatch::~ConsoleBatch()
{
    --BatchDepth;
}

void ResetScreenState()
{
    // Restores scrolling at the window's bottom and turns off the line editor's insert mode.
    ScrollOnWrite = true;
    SetEditInsertMode(false);
}
