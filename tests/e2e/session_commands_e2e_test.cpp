// The status line and the session commands of the real vr2os2 in an 80 x 25 tmux pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string Binary = std::string(VR_BINARY_DIR) + "/vr2os2";

class SessionCommandsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vre2e-cmd-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place, and the new directory becomes the
        // program's working directory, which TearDown removes along with everything the tests
        // wrote there.
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the program and waits for its status line.
    void Start()
    {
        tmux = std::make_unique<TmuxSession>(Binary, dir);
        // "PORT NOT READY" is text from the status line, so this waits up to 15000 ms for start-up
        // to finish before any test sends keys.
        ASSERT_TRUE(tmux->WaitFor("PORT NOT READY", 15000)) << tmux->Screen();
    }
    // Opens the command menu and picks the item reached with the given moves.
    void Command(const std::string &moves)
    {
        tmux->Keys("'C-\\'");
        ASSERT_TRUE(tmux->WaitFor("Command Menu", 10000)) << tmux->Screen();
        // The moves are tmux key names separated by spaces, counted from the item highlighted when
        // the menu opens, and the appended Enter picks the item they reach.
        tmux->Keys(moves + " Enter");
    }
    void Leave()
    {
        Command("Down Down Down Down Down Down Down");   // "Exit"
        ASSERT_TRUE(tmux->WaitFor("Are you sure you want to exit?")) << tmux->Screen();
        tmux->Keys("y");
        EXPECT_TRUE(tmux->WaitFor("EXITED=0", 15000)) << tmux->Screen();
    }
    std::string LastRow()
    {
        std::string screen = tmux->Screen();
        std::istringstream lines(screen);
        std::string line, last;
        int n = 0;
        // The getline runs before the count, so a 26th line is read but never kept: the result is
        // row 25 of the pane, the status line, or the last row if the screen is shorter.
        while (std::getline(lines, line) && n++ < 25)
            last = line;
        return last;
    }

    std::string dir;
    std::unique_ptr<TmuxSession> tmux;
};

TEST_F(SessionCommandsE2E, StatusLineShowsTheLinkTimerClockAndEmulation)
{
    Start();
    const std::string row = LastRow();
    // Position 0 means the row starts with this text, and each ▒ is a separator drawn as UTF-8.
    EXPECT_EQ(row.find("▒ VR ▒ PORT NOT READY ▒ Offline  ▒ "), 0u) << row;
    EXPECT_NE(row.find("▒ ANSI          ▒"), std::string::npos) << row;
    Leave();
}

TEST_F(SessionCommandsE2E, DirectoryPagesTheWorkingDirectory)
{
    // The 30 files, file100.txt to file129.txt, are more than one page holds, so DIR /P stops
    // partway, and file129.txt shows only after the first key.
    for (int i = 0; i < 30; i++)
        std::ofstream(dir + "/file" + std::to_string(100 + i) + ".txt") << i;
    Start();
    Command("Right Right Down Down Down Down Down Down");   // "Directory"
    ASSERT_TRUE(tmux->WaitFor("Press any key to continue . . .")) << tmux->Screen();
    EXPECT_NE(tmux->Screen().find(">DIR /P"), std::string::npos);
    EXPECT_NE(tmux->Screen().find(" Directory of " + dir), std::string::npos);
    tmux->Keys("Space");
    ASSERT_TRUE(tmux->WaitFor("Press any key to return to Vantorel...")) << tmux->Screen();
    EXPECT_NE(tmux->Screen().find("file129.txt"), std::string::npos);
    tmux->Keys("Space");
    ASSERT_TRUE(tmux->WaitFor("TERMINAL MODE")) << tmux->Screen();
    EXPECT_TRUE(tmux->WaitFor("PORT NOT READY")) << "the status line comes back";
    Leave();
}

TEST_F(SessionCommandsE2E, ShellRunsAndTheScreenComesBack)
{
    Start();
    Command("Right Right Down Down");   // "OS/2 shell"
    // The shell is told to end the way a Linux shell ends: "exit" (bash knows no "EXIT").
    ASSERT_TRUE(tmux->WaitFor("Type exit then press <ENTER> to return to Vantorel")) << tmux->Screen();
    // The shell turns $((6*7)) into 42, so "inside-42" in the file proves the shell ran the
    // command in dir, not merely the typed text reaching it.
    tmux->Literal("echo inside-$((6*7)) > shell-ran.txt");
    tmux->Keys("Enter");
    tmux->Literal("exit");
    tmux->Keys("Enter");
    ASSERT_TRUE(tmux->WaitFor("TERMINAL MODE", 15000)) << tmux->Screen();
    EXPECT_TRUE(tmux->WaitFor("PORT NOT READY"));
    std::ifstream in(dir + "/shell-ran.txt");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "inside-42") << "the shell ran in the working directory";
    Leave();
}

TEST_F(SessionCommandsE2E, DumpScreenWritesTheScreenText)
{
    Start();
    Command("Down Down Down Down");   // "Dump screen"
    ASSERT_TRUE(tmux->WaitFor("Dump screen to what file or device?")) << tmux->Screen();
    tmux->Keys("Enter");
    // Polls for up to 200 × 50 ms, that is 10 s, for the dump file to appear.
    for (int i = 0; i < 200 && !fs::exists(dir + "/DUMP.SCR"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Leave();
    std::ifstream in(dir + "/DUMP.SCR");
    std::string first;
    std::getline(in, first);
    // rfind starting at 0 returns 0 only when the line begins with "TERMINAL MODE".
    EXPECT_EQ(first.rfind("TERMINAL MODE", 0), 0u) << first;
}

}  // namespace
