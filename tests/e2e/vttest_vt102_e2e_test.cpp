// vttest's VT102 screens (menu 8: insert/delete line and character, insert mode) through the
// real vr2os2 in VT-100 emulation, compared screen by screen with vttest run in tmux itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/vr_program.h"
#include "../support/vttest_line.h"
#include "config/config_defaults.h"
#include "config/config_file.h"

namespace fs = std::filesystem;

namespace {

// The 24 terminal lines of a capture, trailing blanks gone (the program's status line, the
// 25th, is left out).
std::vector<std::string> TerminalLines(const std::string &screen)
{
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    lines.resize(24);
    return lines;
}

// Waits for the screen to change from before (a screen may repeat: then up to changeMs) and
// then to hold still.
std::string Settled(TmuxSession &tmux, const std::string &before, int changeMs)
{
    std::string now = tmux.Screen();
    for (int waited = 0; now == before && waited < changeMs; waited += 50) {
        usleep(50000);
        now = tmux.Screen();
    }
    for (int still = 0, waited = 0; still < 8 && waited < 20000; waited += 50) {
        usleep(50000);
        std::string next = tmux.Screen();
        still = next == now ? still + 1 : 0;
        now = next;
    }
    return now;
}

// From the main menu: choose 8, then Enter through every screen until the menu is back.
std::vector<std::vector<std::string>> Menu8Screens(TmuxSession &tmux)
{
    std::vector<std::vector<std::string>> screens;
    EXPECT_TRUE(tmux.WaitFor("Enter choice number", 20000)) << tmux.Screen();
    std::string before = tmux.Screen();
    tmux.Literal("8");
    usleep(200000);
    tmux.Keys("Enter");
    for (int i = 0; i < 40; ++i) {
        std::string screen = Settled(tmux, before, 3000);
        if (screen.find("Enter choice number") != std::string::npos) break;
        screens.push_back(TerminalLines(screen));
        before = screen;
        tmux.Keys("Enter");
    }
    return screens;
}

class VttestVt102 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("command -v vttest >/dev/null && command -v socat >/dev/null") != 0)
            GTEST_SKIP() << "vttest or socat is not installed";
        char tmpl[] = "/tmp/vrvt102XXXXXX";
        dir_ = mkdtemp(tmpl);
        ConfigRecord cfg{};
        SetConfigDefaults(cfg);
        cfg.Emulation = 3;
        std::string error;
        ASSERT_EQ(SaveConfigFile(cfg, dir_ + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
    }
    void TearDown() override
    {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(VttestVt102, InsertDeleteScreensMatchVttestInTmux)
{
    std::vector<std::vector<std::string>> reference;
    {
        TmuxSession direct("vttest", dir_, "vt100", 80, 24);
        reference = Menu8Screens(direct);
    }
    ASSERT_GE(reference.size(), 8u) << "vttest in tmux showed too few screens";

    VttestLine line(dir_);
    ASSERT_TRUE(line.Ready());
    TmuxSession tmux("VR_COM2=" + line.Path() + " " + VrBinary(), dir_);
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("VT-100")) << tmux.Screen();
    tmux.Keys("Enter");  // the menu went out before the line was open: ask again
    std::vector<std::vector<std::string>> ours = Menu8Screens(tmux);

    ASSERT_EQ(ours.size(), reference.size());
    // vttest runs the tests at 80 columns, then again at 132, which neither terminal area has:
    // the second pass is listed, not judged.
    bool wide = false;
    for (size_t i = 0; i < ours.size(); ++i) {
        bool same = ours[i] == reference[i];
        std::string title = reference[i][0].substr(0, 60);
        std::printf("menu 8 screen %2zu%s %s  %s\n", i + 1, wide ? " (132 columns)" : "",
                    same ? "pass" : "FAIL", title.c_str());
        for (int r = 0; r < 24 && !wide; ++r) {
            EXPECT_EQ(ours[i][size_t(r)], reference[i][size_t(r)])
                << "screen " << i + 1 << " line " << r + 1;
        }
        if (reference[i][0].find("'Insert Character'") != std::string::npos) wide = true;
    }
    EXPECT_TRUE(wide) << "the 80-column pass did not end where expected";
    tmux.Literal("0");
    tmux.Keys("Enter");
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

}  // namespace
