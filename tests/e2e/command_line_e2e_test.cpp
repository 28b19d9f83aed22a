// The real vr2os2 with the options serial-console users type, and where it keeps its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <termios.h>

#include "../support/far_end.h"
#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "config/config_file.h"

namespace fs = std::filesystem;

namespace {

// Starts the program, declines the modem string, leaves through the menu; the pane's exit
// status must be 0.
void RunAndExit(TmuxSession &tmux)
{
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 20000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

ConfigRecord ReadConfig(const std::string &path)
{
    ConfigRecord cfg{};
    std::string error;
    EXPECT_EQ(LoadConfigFile(cfg, path, error), 0) << error;
    return cfg;
}

}

// The options set the line for this run; the file keeps what it had, since nobody saved the setup.
TEST(CommandLineE2e, DeviceAndLineSettingsHoldForThisRun)
{
    ScratchDir dir("vr-cli-e2e-");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux(VrBinary() + " -D " + remote.Path() +
                         " -b 9600 --parity even --databits 7 --stopbits 2 --flow hard -e tty",
                     dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 20000)) << tmux.Screen();
    // A pty keeps 8 bits without parity whatever it is asked; speed, stop bits and flow
    // control reach it, and the status line shows the framing.
    const termios line = remote.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_TRUE(line.c_cflag & CRTSCTS);
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor("COM2  9600 E72")) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();

    const ConfigRecord cfg = ReadConfig(dir.Path() + "/VR.CFG");
    EXPECT_EQ(cfg.Port, 2);
    EXPECT_EQ(cfg.Speed, 2400);
    EXPECT_EQ(cfg.Parity, 0);
    EXPECT_EQ(cfg.DataBits, 8);
    EXPECT_EQ(cfg.StopBits, 1);
    EXPECT_EQ(cfg.Emulation, 1);
}

// Which directory holds VR.CFG: --dir, a current directory that has one, else the user's
// configuration directory, made on first use, with downloads in the user's download folder.
TEST(CommandLineE2e, WhereTheFilesLive)
{
    ScratchDir scratch("vr-cli-e2e-");
    const std::string root = scratch.Path();
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/work");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    const std::string clean = "env -u VR_DIR -u XDG_CONFIG_HOME -u XDG_DOWNLOAD_DIR HOME=" + root + "/home ";
    struct Case {
        std::string env, args, cwd, config, downloads, what;
    };
    const Case cases[] = {
        {clean, "", root + "/work", root + "/home/.config/vantorel/VR.CFG",
         root + "/home/Downloads/vantorel/", "no VR.CFG here: the user's configuration directory"},
        {clean + "XDG_CONFIG_HOME=" + root + "/xdg XDG_DOWNLOAD_DIR=" + root + "/dl ", "",
         root + "/work", root + "/xdg/vantorel/VR.CFG", root + "/dl/", "XDG variables"},
        {clean, "--dir " + root + "/given/sub", root + "/work", root + "/given/sub/VR.CFG", "",
         "--dir names it, made when missing"},
        {clean, "", root + "/home/.config/vantorel", root + "/home/.config/vantorel/VR.CFG",
         root + "/home/Downloads/vantorel/", "run again from there"},
    };
    for (const Case &c : cases) {
        {
            TmuxSession tmux(c.env + VrBinary() + " -D " + remote.Path() + " " + c.args, c.cwd);
            RunAndExit(tmux);
        }
        ASSERT_TRUE(fs::exists(c.config)) << c.what;
        const ConfigRecord cfg = ReadConfig(c.config);
        EXPECT_EQ(std::string(cfg.DownloadDir), c.downloads) << c.what;
        if (!c.downloads.empty()) {
            EXPECT_TRUE(fs::is_directory(c.downloads)) << c.what;
        }
        EXPECT_FALSE(fs::exists(root + "/work/VR.CFG")) << c.what;
    }

    // A directory that holds VR.CFG is used as it is, whatever HOME says.
    fs::copy_file(root + "/given/sub/VR.CFG", root + "/work/VR.CFG");
    const auto before = fs::last_write_time(root + "/home/.config/vantorel/VR.CFG");
    {
        TmuxSession tmux(clean + VrBinary() + " -D " + remote.Path(), root + "/work");
        RunAndExit(tmux);
    }
    EXPECT_EQ(fs::last_write_time(root + "/home/.config/vantorel/VR.CFG"), before);
    EXPECT_EQ(std::string(ReadConfig(root + "/work/VR.CFG").DownloadDir), "");
}

// vr2os2, vrmodem and vrxfer answer --version and --help, and a bad value ends with status 2.
TEST(CommandLineE2e, VersionHelpAndBadValues)
{
    ScratchDir dir("vr-cli-e2e-");
    struct Case { std::string command; int status; std::string out, err; };
    const std::string bin = VR_BINARY_DIR;
    std::vector<Case> cases = {
        {bin + "/vr2os2 --version", 0, "Vantorel 2.1/THREAD\n", ""},
        {bin + "/vr2os2 -h", 0, "usage: vr2os2", ""},
        {bin + "/vr2os2 --help", 0, "$XDG_CONFIG_HOME/vantorel", ""},
        {bin + "/vr2os2 --baud 1234", 2, "", "vr2os2: -b, --baud: \"1234\" is not accepted"},
        {bin + "/vr2os2 --flow=sideways", 2, "", "it takes none, hard, soft"},
        {bin + "/vr2os2 -e vt52", 2, "", "it takes tty, ansi, vt100, quorix"},
        {bin + "/vrmodem --version", 0, "vrmodem (Vantorel) 2.1/THREAD\n", ""},
        {bin + "/vrmodem -h", 0, "--version", ""},
        {bin + "/vrmodem --speed fast", 2, "", "--speed needs a number"},
    };
    if (fs::exists(bin + "/vrxfer")) {
        cases.push_back({bin + "/vrxfer --version", 0, "vrxfer (Vantorel) 2.1/THREAD\n", ""});
        cases.push_back({bin + "/vrxfer --help", 0, "--version", ""});
        cases.push_back({bin + "/vrxfer --frobnicate", 2, "", "vrxfer: unknown option \"--frobnicate\""});
    }
    for (const Case &c : cases) {
        const std::string run = "cd '" + dir.Path() + "' && env -u DISPLAY " + c.command +
                                " >out 2>err </dev/null; echo $? >rc";
        ASSERT_EQ(std::system(run.c_str()), 0);
        auto text = [&](const char *name) {
            std::ifstream in(dir.Path() + "/" + name);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(text("rc"), std::to_string(c.status) + "\n") << c.command;
        if (c.out.empty())
            EXPECT_EQ(text("out"), "") << c.command;
        else
            EXPECT_NE(text("out").find(c.out), std::string::npos) << c.command << ": " << text("out");
        EXPECT_NE(text("err").find(c.err), std::string::npos) << c.command << ": " << text("err");
        EXPECT_EQ(text("err").find("options are"), std::string::npos) << "no toolkit option list";
        EXPECT_FALSE(fs::exists(dir.Path() + "/VR.CFG")) << c.command;
    }
}
