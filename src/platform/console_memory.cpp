/*
 * A ConsoleBackend that keeps the screen and the key queue in memory. Every member except TallRows
 * takes one mutex, so a test thread can push keys and read cells while the program draws. ReadKey
 * waits on a condition variable that PushKey and WakeReader signal. Begin, End, Suspend and Resume
 * only record flags, and the inspector methods report those flags along with the cells, cursor,
 * bell count, title and flush count.
 */
#include "platform/console_memory.h"

#include <algorithm>
#include <chrono>

MemoryConsole::MemoryConsole(int rows, int tallRows) : rows_(0), tallRows_(tallRows)
{
    // rows_ starts at 0 and SetRows clamps through ResizeCells: 0 gives 1 row and 200 gives 100.
    // tallRows is kept exactly as given.
    SetRows(rows);
}

int MemoryConsole::Begin()
{
    std::lock_guard<std::mutex> lock(mutex_);
    begun_ = true;
    raw_ = true;
    return 0;
}

void MemoryConsole::End()
{
    std::lock_guard<std::mutex> lock(mutex_);
    begun_ = false;
    raw_ = false;
}

void MemoryConsole::Suspend()
{
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = true;
}

void MemoryConsole::Resume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = false;
}

void MemoryConsole::SetRows(int rows)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = ResizeCells(cells_, rows);
}

int MemoryConsole::TallRows()
{
    return tallRows_;
}

void MemoryConsole::PutCells(int row, int col, const uint8_t *cells, int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A start column past 79 is dropped rather than wrapped, while a run from a valid column
    // continues onto the next rows.
    if (row < 0 || col < 0 || col >= Columns || count <= 0)
        return;
    size_t at = (size_t(row) * Columns + col) * 2;
    size_t bytes = size_t(count) * 2;
    if (at >= cells_.size())
        return;
    // The run is cut at the end of the area: on 25 rows, 20 cells from row 24, column 70 start at
    // cell 1990 of 2000, so only 10 are kept.
    bytes = std::min(bytes, cells_.size() - at);
    std::copy_n(cells, bytes, cells_.begin() + at);
}

void MemoryConsole::SetCursor(int row, int col)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cursorRow_ = row;
    cursorCol_ = col;
}

void MemoryConsole::SetCursorShape(int shape)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cursorShape_ = shape;
}

void MemoryConsole::Flush()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++flushes_;
}

int MemoryConsole::ReadKey(int waitMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait ends on a queued key or on a wake.
    auto ready = [this] { return !keys_.empty() || woken_; };
    if (waitMs < 0)
        keyArrived_.wait(lock, ready);
    else if (waitMs > 0)
        keyArrived_.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
    // The wake flag is cleared after any wait. A WakeReader with no reader waiting therefore still
    // cuts short the next ReadKey once.
    woken_ = false;
    if (keys_.empty())
        return 0;
    // Keys come out in the order they were pushed.
    int code = keys_.front();
    keys_.pop_front();
    return code;
}

void MemoryConsole::WakeReader()
{
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    keyArrived_.notify_all();
}

void MemoryConsole::SetKeyboardRaw()
{
    std::lock_guard<std::mutex> lock(mutex_);
    raw_ = true;
}

void MemoryConsole::SetInterruptKeySignal(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    interruptSignal_ = on;
}

bool MemoryConsole::InterruptKeySignal()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return interruptSignal_;
}

void MemoryConsole::Bell()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++bells_;
}

void MemoryConsole::SetTitle(const char *text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    title_ = text ? text : "";
}

void MemoryConsole::PushKey(int code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the low 16 bits are queued, the width of a key code.
    keys_.push_back(code & 0xFFFF);
    keyArrived_.notify_all();
}

int MemoryConsole::Rows()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
}

uint8_t MemoryConsole::CharAt(int row, int col)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Cells outside the area read as 0 instead of failing.
    if (row < 0 || row >= rows_ || col < 0 || col >= Columns)
        return 0;
    return cells_[(size_t(row) * Columns + col) * 2];
}

uint8_t MemoryConsole::AttrAt(int row, int col)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (row < 0 || row >= rows_ || col < 0 || col >= Columns)
        return 0;
    return cells_[(size_t(row) * Columns + col) * 2 + 1];
}

std::string MemoryConsole::RowText(int row)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    if (row < 0 || row >= rows_)
        return text;
    // The row's 80 raw character bytes are returned, trailing spaces included.
    for (int col = 0; col < Columns; ++col)
        text += char(cells_[(size_t(row) * Columns + col) * 2]);
    return text;
}

int MemoryConsole::CursorRow()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cursorRow_;
}

int MemoryConsole::CursorCol()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cursorCol_;
}

int MemoryConsole::CursorShape()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cursorShape_;
}

int MemoryConsole::Bells()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bells_;
}

std::string MemoryConsole::Title()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return title_;
}

bool MemoryConsole::Begun()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return begun_;
}

bool MemoryConsole::Suspended()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return suspended_;
}

bool MemoryConsole::KeyboardRaw()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
}

int MemoryConsole::Flushes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
}
