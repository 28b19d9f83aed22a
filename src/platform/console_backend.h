// What the console services need from the real screen: an 80 x rows area of cells (CP437
// character, attribute byte) at the top left, a cursor, keys as 16-bit codes (scan code high
// byte, character low byte), a bell and a title. The ncurses backend drives a terminal; the
// memory backend keeps cells and queued keys for tests.
//
// Callers serialise output operations (the console services hold their own lock); ReadKey is
// called from one thread at a time but may run beside output operations on other threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

// iCE colours: the attribute's blink bit shows as a bright background instead of blinking.
// Set by the emulation that the host switched; read whenever a cell is drawn.
extern std::atomic<int> ConsoleIceColours;

class ConsoleBackend {
public:
    static constexpr int Columns = 80;
    static constexpr int MaxRows = 100;

    virtual ~ConsoleBackend() = default;

    // Take over the terminal (raw keys, no echo, own screen); 0 on success, -1 when it cannot.
    virtual int Begin() = 0;
    // Give the terminal back as it was found. Safe to call more than once.
    virtual void End() = 0;
    // Let a child process own the terminal, then take it back and redraw everything.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    // The area becomes 80 x rows; cells beyond the old size start blank (0x20, attribute 7).
    virtual void SetRows(int rows) = 0;
    // Rows the 43/50-line mode gives on this screen (43 or 50).
    virtual int TallRows() = 0;

    // count cells of 2 bytes (character, attribute) from a 0-based position, continuing on the
    // next rows; cells past the end of the area are dropped.
    virtual void PutCells(int row, int col, const uint8_t *cells, int count) = 0;
    virtual void SetCursor(int row, int col) = 0;       // 0-based
    virtual void SetCursorShape(int shape) = 0;         // CursorShapeCode
    // Makes everything drawn so far visible.
    virtual void Flush() = 0;

    // Next key code; waits up to waitMs (0 = only what is waiting, negative = forever).
    // 0 when no key came.
    virtual int ReadKey(int waitMs) = 0;
    // Wakes a ReadKey that is waiting, which then returns 0.
    virtual void WakeReader() = 0;
    // Keys arrive raw (no echo, no line editing, Ctrl-C as a key).
    virtual void SetKeyboardRaw() = 0;
    // While on, the Ctrl-C key raises SIGINT instead of arriving as a key; no other key
    // raises a signal (Ctrl-\ and Ctrl-Z stay keys).
    virtual void SetInterruptKeySignal(bool on) = 0;

    // False on a terminal that shows no colours, only normal, bold and reverse video (vt100).
    virtual bool HasColours() { return true; }

    virtual void Bell() = 0;
    // CP437 text for the window title of the terminal.
    virtual void SetTitle(const char *text) = 0;

protected:
    // What SetRows does to a backend's cells: the area becomes 80 x rows (rows clamped to
    // 1..MaxRows), keeping what fits; returns the rows it now has.
    static int ResizeCells(std::vector<uint8_t> &cells, int rows)
    {
        rows = std::clamp(rows, 1, MaxRows);
        std::vector<uint8_t> resized(size_t(rows) * Columns * 2);
        for (size_t i = 0; i < resized.size(); i += 2) {
            resized[i] = ' ';
            resized[i + 1] = 7;
        }
        std::copy_n(cells.begin(), std::min(cells.size(), resized.size()), resized.begin());
        cells = std::move(resized);
        return rows;
    }
};
