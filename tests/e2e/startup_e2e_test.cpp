// The real vr2os2 in an 80 x 25 tmux pane, as a user starts and leaves it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../support/vr_program.h"
#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"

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
    // The status line: start-up is over and the session handles the signal in order.
    ASSERT_TRUE(tmux.WaitFor("Offline", 15000)) << tmux.Screen();
    std::system(("kill -TERM $(cat " + dir + "/pid)").c_str());
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    EXPECT_NE(tmux.Screen().find("echo+icanon+"), std::string::npos) << tmux.Screen();
    fs::remove_all(dir);
}

TEST(EndToEnd, UsageLogRunsFromStartToExit)
{
    std::string dir = FreshDir();
    ConfigRecord cfg{};
    SetConfigDefaults(cfg);
    cfg.LogEnabled = 1;
    SetSlot(cfg.LogFile, "VR.LOG");
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;

    TmuxSession tmux(Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 15000)) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();

    std::ifstream log(dir + "/VR.LOG");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // "Wed Dec 16 10:02:03 2026 | text"
    const std::regex stamp(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} \d{2} \d{2}:\d{2}:\d{2} \d{4} \| )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    EXPECT_NE(lines[0].find("| Logging started"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("| Log off"), std::string::npos) << lines[1];

    // Logging stays on for the next start.
    ConfigRecord after{};
    ASSERT_EQ(LoadConfigFile(after, dir + "/VR.CFG", error), 0) << error;
    EXPECT_EQ(after.LogEnabled, 1);
    fs::remove_all(dir);
}

TEST(EndToEnd, ExitThatCannotSaveTheConfigurationFails)
{
    std::string dir = FreshDir();
    // A directory in the way of VR.CFG: neither read nor written, whoever runs the test.
    fs::create_directory(dir + "/VR.CFG");
    TmuxSession tmux(Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 20000)) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=", 15000)) << tmux.Screen();
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("Could not save VR.CFG"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EXITED=1"), std::string::npos) << screen;
    fs::remove_all(dir);
}

TEST(EndToEnd, SigtermAtAStartUpPromptEndsTheProgram)
{
    std::string dir = FreshDir();
    // A phone book of no known size: start-up stops at the directory-name prompt.
    std::ofstream(dir + "/VRFON", std::ios::binary) << std::string(63, 'x');
    TmuxSession tmux(WithTerminalCheck(dir), dir);
    ASSERT_TRUE(tmux.WaitFor("Dialing Directory Name", 15000)) << tmux.Screen();
    std::system(("kill -TERM $(cat " + dir + "/pid)").c_str());
    ASSERT_TRUE(tmux.WaitFor("EXITED=", 15000)) << tmux.Screen();
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("EXITED=143"), std::string::npos) << screen;
    EXPECT_NE(screen.find("echo+icanon+"), std::string::npos) << screen;
    EXPECT_EQ(fs::file_size(dir + "/VRFON"), 63u) << "the unknown book is left alone";
    fs::remove_all(dir);
}

TEST(EndToEnd, EscAtTheDirectoryPromptWithoutABookSaysWhyTheProgramEnds)
{
    std::string dir = FreshDir();
    // The book cannot be created where the configuration puts it (a read-only directory
    // behaves alike, but not for a test run as root).
    ConfigRecord cfg{};
    SetConfigDefaults(cfg);
    SetSlot(cfg.PhoneFile, "gone/VRFON");
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
    TmuxSession tmux(Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("Dialing Directory Name", 15000)) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("EXITED=", 15000)) << tmux.Screen();
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("EXITED=255"), std::string::npos) << screen;
    EXPECT_NE(screen.find("no dialing directory was loaded"), std::string::npos) << screen;
    EXPECT_NE(screen.find("gone/VRFON"), std::string::npos) << screen;
    fs::remove_all(dir);
}
