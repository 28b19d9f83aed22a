// The session fixture with the fake serial line, the terminal screen and the TTY emulation, for
// the keyboard loop, the commands and the command menu.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "platform/console_memory.h"
#include "platform/serial.h"
#include "platform/serial_fake.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "session/script_runner.h"
#include "session_fixture.h"
#include "session/commands.h"

class KeyboardSession : public SessionTest {
protected:
    MemoryConsole &console = mem;

    void SetUp() override
    {
        SessionTest::SetUp();
        Config.Port = 1;
        Config.Pacing = 0;
        Config.StatusLine = 1;
        Config.ExtendedRows = 0;
        SetTextWindow(1, 1, 80, 24);

        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        PortSleep = [](int) {};
        OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
        SetXonXoff(0);
        FakeLine.TakeWire();
        FakeLine.TakeLog();

        TermInit(24);
        SelectEmulation(0);
    }

    void TearDown() override
    {
        ClosePort();
        TermFree();
        SessionTest::TearDown();
    }

    std::string Wire()
    {
        const std::vector<uint8_t> bytes = FakeLine.TakeWire();
        return std::string(bytes.begin(), bytes.end());
    }

    void AddMacro(const char *name, int key, const char *text)
    {
        MacroRecord &m = MacroTable[MacroCount++];
        m = MacroRecord{};
        std::snprintf(m.name, sizeof m.name, "%s", name);
        std::snprintf(m.text, sizeof m.text, "%s", text);
        m.keyCode = static_cast<uint16_t>(key);
    }

    void WriteFile(const char *name, const std::string &text)
    {
        FILE *f = std::fopen(name, "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

    std::string Row(int row)  // 1-based screen row
    {
        return console.RowText(row - 1);
    }

    bool ScreenHas(const std::string &text)
    {
        for (int r = 0; r < console.Rows(); r++)
            if (console.RowText(r).find(text) != std::string::npos)
                return true;
        return false;
    }

    // Waits (up to 20 s) until the condition holds; false when it never did.
    static bool WaitUntil(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs work on another thread; once the screen shows `text`, calls look() and presses
    // the keys, then waits for the work to end. False when the text never appeared.
    bool WhileShowing(const std::function<void()> &work, const std::string &text,
                      const std::function<void()> &look, const std::vector<int> &keys)
    {
        std::thread worker(work);
        const bool seen = WaitUntil([&] { return ScreenHas(text); });
        if (seen && look)
            look();
        for (int k : keys)
            console.PushKey(k);
        if (!seen)
            for (int i = 0; i < 8; i++)
                console.PushKey(0x011B);
        worker.join();
        return seen;
    }
};
