// The memory console, a scratch working directory and the usage log for session-command tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "config/config_record.h"
#include "platform/console_memory.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "services/usage_log.h"

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vr-session-test-XXXXXX";
        dir = mkdtemp(tmpl);
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 25);
        SetTextAttr(7);
        ClearWindow();
        ScrollOnWrite = true;
        Config.MenuTextFg = 15;
        Config.MenuBg = 7;
        Config.MenuSecondaryFg = 14;
        Config.MenuBorderFg = 15;
        Config.MenuBorderBg = 7;
        Config.MenuHighlightBg = 3;
        Config.MessageFg = 15;
        Config.TerminalBg = 0;
        Config.StatusRow = 25;
        Config.ScreenRows = 25;
        Config.NormalCursor = 1;
        Config.LogEnabled = 0;
    }
    void TearDown() override
    {
        LogClose();
        ConsoleAttach(nullptr);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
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
