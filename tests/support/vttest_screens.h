// vttest driven screen by screen in a tmux pane: directly, or through the real vr2os2 on a
// line; the screens compared cell text for cell text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/config_defaults.h"
#include "config/config_file.h"
#include "emulation/vt100.h"
#include "platform/term/cp437.h"
#include "tmux_session.h"
#include "vr_program.h"
#include "vttest_line.h"

using VttestScreen = std::vector<std::string>;

// A scratch directory whose VR.CFG runs the VT-100 emulation, for vttest on a line.
class VttestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v vttest >/dev/null && command -v socat >/dev/null") != 0)
            GTEST_SKIP() << "vttest or socat is not installed";
        char tmpl[] = "/tmp/vrvttestXXXXXX";
        dir_ = mkdtemp(tmpl);
        ConfigRecord cfg{};
        SetConfigDefaults(cfg);
        cfg.Emulation = 3;
        std::string error;
        ASSERT_EQ(SaveConfigFile(cfg, dir_ + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
    }
    void TearDown() override
    {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // The real program on vttest's line, past its start question. vttest's menu went out
    // before the line was open: the caller asks for it again.
    std::unique_ptr<TmuxSession> ProgramOnVttest(const VttestLine &line)
    {
        EXPECT_TRUE(line.Ready());
        auto tmux = std::make_unique<TmuxSession>("VR_COM2=" + line.Path() + " " + VrBinary(), dir_);
        EXPECT_TRUE(tmux->WaitFor("Send initialization string?", 15000)) << tmux->Screen();
        tmux->Keys("n");
        EXPECT_TRUE(tmux->WaitFor("VT-100")) << tmux->Screen();
        return tmux;
    }
    std::string dir_;
};

// The pane as its cells show: tmux's capture with escapes, whose colour sequences are dropped
// and whose runs in the line-drawing set (between SO and SI) become the glyphs the VT-100
// emulation draws for those letters, so both sides read alike.
inline std::string VisibleScreen(const TmuxSession &tmux)
{
    const std::string raw = tmux.ScreenWithColours();
    std::string out;
    bool graphics = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
            i += 2;
            while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
            continue;
        }
        if (c == '\x0e' || c == '\x0f') {
            graphics = c == '\x0e';
            continue;
        }
        if (c == '\n') graphics = false;
        if (graphics && c >= 95 && c <= 126) {
            const char cell[2] = {char(Vt100SpecialGraphics(c)), 0};
            out += cell[0] == 0 ? std::string(" ") : Cp437BytesToUtf8(cell, 1);
        } else {
            out += c;
        }
    }
    return out;
}

// Waits for the screen to change from before (a screen may repeat: then up to changeMs) and
// then to hold still.
inline std::string SettledScreen(TmuxSession &tmux, const std::string &before, int changeMs)
{
    std::string now = VisibleScreen(tmux);
    for (int waited = 0; now == before && waited < changeMs; waited += 50) {
        usleep(50000);
        now = VisibleScreen(tmux);
    }
    for (int still = 0, waited = 0; still < 8 && waited < 20000; waited += 50) {
        usleep(50000);
        std::string next = VisibleScreen(tmux);
        still = next == now ? still + 1 : 0;
        now = next;
    }
    return now;
}

// At a menu of vttest: choose number, then Enter through every screen until a menu asks for
// a choice again. A keyboard test's screen ("Finish with TAB") first gets the keys press (tmux
// send-keys words) and is taken after them, then ends on advance. The screens in between; the
// menu's own screen is left on the pane.
inline std::vector<VttestScreen> VttestChoice(TmuxSession &tmux, const std::string &number,
                                              const std::string &press = "",
                                              const std::string &advance = "Enter")
{
    std::vector<VttestScreen> screens;
    EXPECT_TRUE(tmux.WaitFor("Enter choice number", 20000)) << tmux.Screen();
    std::string before = VisibleScreen(tmux);
    tmux.Literal(number);
    usleep(200000);
    tmux.Keys("Enter");
    for (int i = 0; i < 60; ++i) {
        std::string screen = SettledScreen(tmux, before, 3000);
        if (screen.find("Enter choice number") != std::string::npos) break;
        // A keyboard test's text can stay on the screen that follows it.
        const bool keyboardTest = screen.find("Finish with") != std::string::npos &&
                                  screen.find("Push <RETURN>") == std::string::npos;
        if (keyboardTest && !press.empty()) {
            tmux.Keys(press);
            screen = SettledScreen(tmux, screen, 3000);
        }
        screens.push_back(TerminalLines(screen));
        before = screen;
        tmux.Keys(keyboardTest ? advance : "Enter");
    }
    return screens;
}
