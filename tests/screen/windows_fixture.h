// A memory console with a known colour scheme, and helpers to read screens back.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "config/config_record.h"
#include "platform/console_memory.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "session/wiring.h"

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 25);
        SetTextAttr(7);
        ClearWindow();
        // The defaults: "Cool Cyan", the status row at the bottom.
        ResetProgramState();
    }
    void TearDown() override
    {
        ConsoleAttach(nullptr);
    }

public:

    // The 80 characters of a 1-based screen row as the user sees them.
    std::string Row(int row) { return mem.RowText(row - 1); }
    // Columns from..to (1-based, inclusive) of a row.
    std::string Cols(int row, int from, int to) { return Row(row).substr(from - 1, to - from + 1); }
    uint8_t Attr(int x, int y) { return mem.AttrAt(y - 1, x - 1); }
    // One letter per cell from legend (attribute -> letter); '?' for attributes not listed.
    std::string AttrRow(int row, int from, int to, const std::map<uint8_t, char> &legend)
    {
        std::string out;
        for (int x = from; x <= to; x++) {
            auto it = legend.find(Attr(x, row));
            out += it == legend.end() ? '?' : it->second;
        }
        return out;
    }
    std::string Screen()
    {
        std::string all;
        for (int r = 0; r < mem.Rows(); r++)
            for (int c = 0; c < 80; c++) {
                all += static_cast<char>(mem.CharAt(r, c));
                all += static_cast<char>(mem.AttrAt(r, c));
            }
        return all;
    }
    void Keys(std::initializer_list<int> codes)
    {
        for (int k : codes)
            mem.PushKey(k);
    }
    void Type(const char *text)
    {
        for (const char *p = text; *p; p++)
            mem.PushKey(static_cast<uint8_t>(*p));
    }
    // Waits (generously) until the screen satisfies pred; false when it never does.
    bool WaitForScreen(const std::function<bool()> &pred)
    {
        for (int i = 0; i < 2000; i++) {
            if (pred())
                return true;
            SleepMs(5);
        }
        return false;
    }

    MemoryConsole mem;
};

// Key codes as the console delivers them.
enum : int {
    KeyEnter = 0x1C0D, KeyEscape = 0x011B, KeyBackspace = 0x0E08, KeyUp = 0x4800,
    KeyDown = 0x5000, KeyLeft = 0x4B00, KeyRight = 0x4D00, KeyHome = 0x4700, KeyEnd = 0x4F00,
    KeyPgUp = 0x4900, KeyPgDn = 0x5100, KeyInsert = 0x5200, KeyDelete = 0x5300,
};
