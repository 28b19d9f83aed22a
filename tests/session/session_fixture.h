// The one session fixture: the program wired as main wires it, on the memory console, in a
// scratch working directory, with the globals a test may change put back as a fresh start has
// them. Tests that need the line and the terminal screen use KeyboardSession on top of it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "config/config_record.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "platform/console_memory.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "services/gates.h"
#include "services/usage_log.h"
#include "services/working_dir.h"
#include "session/commands.h"
#include "session/wiring.h"

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test may start afresh by calling SetUp again: the scratch directory is replaced.
        if (!dir.empty())
            LeaveScratchDir();
        scratch = std::make_unique<ScratchDir>("vr-session-test-");
        dir = scratch->Path();
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 25);
        SetTextAttr(7);
        ClearWindow();
        // The defaults: "Cool Cyan", 25 rows with the status line at the bottom, no usage log.
        ResetProgramState();
    }
    void TearDown() override
    {
        WorkingDir[0] = 0;
        LogClose();
        ConsoleAttach(nullptr);
        LeaveScratchDir();
    }
    void LeaveScratchDir()
    {
        std::filesystem::current_path(old);
        scratch.reset();
        dir.clear();
    }

    std::string Path(const std::string &name) const { return dir + "/" + name; }
    static std::string Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string &path, const std::string &text, bool executable = false)
    {
        std::ofstream(path, std::ios::binary) << text;
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::string Row(int row) { return mem.RowText(row - 1); }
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
    void Type(const char *text)
    {
        for (const char *p = text; *p; p++)
            mem.PushKey(static_cast<uint8_t>(*p));
    }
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
    // Also holds what the child of a death test makes, since that child never cleans up.
    std::unique_ptr<ScratchDir> scratch;
    std::string dir;
    std::filesystem::path old;
};

enum : int { KeyEnter = 0x1C0D, KeyEscape = 0x011B, KeyBackspace = 0x0E08, KeyHome = 0x4700,
             KeyDelete = 0x5300 };

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        const char *was = std::getenv(name);
        had_ = was != nullptr;
        if (had_)
            old_ = was;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};
