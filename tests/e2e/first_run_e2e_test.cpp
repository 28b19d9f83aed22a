// A new user's first start of the real vr2os2 in an empty directory: the first-run questions,
// then terminal mode on the chosen port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/modem_pty.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

TEST(FirstRunE2E, QuestionsThenTerminalModeOnTheChosenPort)
{
    if (TmuxSession::Run("command -v tmux") != 0)
        GTEST_SKIP() << "no tmux";
    char tmpl[] = "/tmp/vre2e-firstrun-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        ScriptedModem modem;
        ASSERT_TRUE(modem.Ok());
        TmuxSession tmux("env -u VR_NO_FIRST_RUN VR_COM3=" + modem.SlavePath() + " " + VrBinary(), dir);
        ASSERT_TRUE(tmux.WaitFor("Choose the device your modem is on:")) << tmux.Screen();
        tmux.Keys("Right");
        ASSERT_TRUE(tmux.WaitFor("port #3 = " + modem.SlavePath() + " (found)")) << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Press ENTER to select a modem")) << tmux.Screen();
        tmux.Keys("Down Enter");   // the first modem of the list: a plain 2400 bps modem
        ASSERT_TRUE(tmux.WaitFor("The selected modem has the default speed highlighted below:"))
            << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Choose a color scheme:")) << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Load Vantorel")) << tmux.Screen();
        EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 2774u);
        tmux.Keys("Enter");
        // No macro file yet: the key set is asked for; Enter keeps the one offered.
        ASSERT_TRUE(tmux.WaitFor("Choose the key set you wish to emulate:")) << tmux.Screen();
        EXPECT_TRUE(tmux.WaitFor("ENTER=Use Procomm+ key set")) << tmux.Screen();
        tmux.Keys("Enter");
        // A pty looks online: the start screen asks before it initialises.
        ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
        tmux.Keys("y");
        // Terminal mode: the modem on COM3 gets the chosen modem's initialisation.
        bool initialised = false;
        for (int i = 0; i < 200 && !initialised; i++) {
            for (const std::string &c : modem.Commands())
                initialised = initialised || c == "ATZ";
            usleep(50000);
        }
        EXPECT_TRUE(initialised) << modem.Received();
        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    }
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    std::ifstream in(dir + "/VR.CFG", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    EXPECT_EQ(file[191], 3) << "Port COM3";
    fs::remove_all(dir);
}
