// The real vr2os2 in an 80 x 25 tmux pane, as a user starts and leaves it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

std::string FreshDir()
{
    char tmpl[] = "/tmp/vre2eXXXXXX";
    return mkdtemp(tmpl);
}

const std::string Binary = VrBinary();


}

TEST(EndToEnd, StartsShowsTerminalModeAndLeavesThroughTheCommandMenu)
{
    std::string dir = FreshDir();
    TmuxSession tmux(Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("TERMINAL MODE", 15000)) << tmux.Screen();
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("Vantorel Communications 2.1/THREAD"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Initializing communications port"), std::string::npos) << screen;

    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Thank you for using Vantorel Communications"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir + "/VR.CFG"));
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    fs::remove_all(dir);
}

// Runs the program (its pid in dir/pid), then reports whether the terminal is back in
// cooked mode with echo.
std::string WithTerminalCheck(const std::string &dir)
{
    std::string script = dir + "/run.sh";
    FILE *f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "sh -c 'echo $$ > %s/pid; exec %s'\nrc=$?\n"
                    "stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | sort | tr '\\n' +\n"
                    "echo\nexit $rc\n", dir.c_str(), Binary.c_str());
    std::fclose(f);
    return "sh " + script;
}

TEST(EndToEnd, SigtermSavesAndRestoresTheTerminal)
{
    std::string dir = FreshDir();
    TmuxSession tmux(WithTerminalCheck(dir), dir);
    ASSERT_TRUE(tmux.WaitFor("TERMINAL MODE", 15000)) << tmux.Screen();
    std::system(("kill -TERM $(cat " + dir + "/pid)").c_str());
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    EXPECT_NE(tmux.Screen().find("echo+icanon+"), std::string::npos) << tmux.Screen();
    fs::remove_all(dir);
}
