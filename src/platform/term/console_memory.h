// A console backend in memory: cells, cursor and queued keys that tests set and read.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/term/console_backend.h"

// Implements ConsoleBackend for tests: the overrides act on the private state below, and the
// test-side methods queue keys or read that state back.
class MemoryConsole : public ConsoleBackend {
public:
    // Defaults to 25 rows and a tall height of 50.
    explicit MemoryConsole(int rows = 25, int tallRows = 50);

    int Begin() override;
    void End() override;
    void Suspend() override;
    void Resume() override;
    void SetRows(int rows) override;
    int TallRows() override;
    void PutCells(int row, int col, const uint8_t *cells, int count) override;
    void SetCursor(int row, int col) override;
    void SetCursorShape(int shape) override;
    void Flush() override;
    int ReadKey(int waitMs) override;
    void WakeReader() override;
    void SetKeyboardRaw() override;
    void SetInterruptKeySignal(bool on) override;
    void Bell() override;
    void SetTitle(const char *text) override;
    // colours_ is atomic, so HasColours and SetColours read and write it without taking mutex_.
    bool HasColours() override { return colours_; }

    // Test side.
    void SetColours(bool on) { colours_ = on; }
    void PushKey(int code);
    int Rows();
    uint8_t CharAt(int row, int col);           // 0-based
    uint8_t AttrAt(int row, int col);
    std::string RowText(int row);               // the 80 characters of a row
    int CursorRow();
    int CursorCol();
    int CursorShape();
    int Bells();
    std::string Title();
    bool Begun();
    bool Suspended();
    bool KeyboardRaw();
    bool InterruptKeySignal();   // whether Ctrl-C would raise SIGINT now
    int Flushes();                              // Flush calls so far

private:
    std::mutex mutex_;
    std::condition_variable keyArrived_;
    std::vector<uint8_t> cells_;
    std::deque<int> keys_;
    int rows_;
    int tallRows_;
    int cursorRow_ = 0, cursorCol_ = 0;
    int cursorShape_ = 1;
    int bells_ = 0;
    int flushes_ = 0;
    bool woken_ = false;
    bool begun_ = false;
    bool suspended_ = false;
    bool raw_ = false;
    bool interruptSignal_ = false;
    std::string title_;
    std::atomic<bool> colours_{true};
};
