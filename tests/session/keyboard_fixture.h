// A session on the memory console and the fake serial line, with the terminal screen and the
// TTY emulation, for the keyboard loop, the commands and the command menu.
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
#include "session/command_seams.h"
#include "session/commands.h"
#include "session/receive_path.h"

class KeyboardSession : public ::testing::Test {
protected:
    MemoryConsole console{25, 50};
    std::filesystem::path dir;
    std::filesystem::path oldDir;

    void SetUp() override
    {
        oldDir = std::filesystem::current_path();
        char pattern[] = "/tmp/vr-keyboard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);

        ConsoleAttach(&console);
        SetConfigDefaults(Config);
        Config.Port = 1;
        Config.Pacing = 0;
        Config.StatusRow = 25;
        Config.ScreenRows = 25;
        Config.StatusLine = 1;
        Config.ExtendedRows = 0;
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 24);

        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        PortSleep = [](int) {};
        PortLocalEcho = EchoTyped;
        OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
        SetXonXoff(0);
        FakeLine.TakeWire();
        FakeLine.TakeLog();

        TermInit(24);
        SelectEmulation(0);

        MacroCount = 0;
        CommandSeams = CommandSeamTable{};
        MacroSeams = MacroSeamTable{};
        TranslateSeams = TranslateSeamTable{};
        for (int i = 0; i < TranslateTableSize; i++)
            OutputTranslateTable[i] = static_cast<uint16_t>(i);
        SessionPassword[0] = 0;
        PendingScript[0] = 0;
        ReceiveGate.Post();
        StatusGate.Post();
        KeyboardGate.Post();
    }

    void TearDown() override
    {
        ClosePort();
        TermFree();
        ConsoleAttach(nullptr);
        std::filesystem::current_path(oldDir);
        std::filesystem::remove_all(dir);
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
