// The scroll-back viewer and the capture file in the real vr2os2, in an 80 x 25 tmux pane on a
// pty line: lines that scrolled off the terminal come back in the viewer and are found by a
// search; a captured session lands in the capture file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "../support/far_end.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

class ScrollBackE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vre2e-sb-XXXXXX";
        dir = mkdtemp(tmpl);
        ASSERT_FALSE(remote.Path().empty());
        tmux = std::make_unique<TmuxSession>("VR_COM2=" + remote.Path() + " " + VrBinary(), dir);
        ASSERT_TRUE(tmux->WaitFor("Send initialization string?", 15000)) << tmux->Screen();
        tmux->Keys("n");
        ASSERT_TRUE(tmux->WaitFor("for menu command screen")) << tmux->Screen();
    }
    void TearDown() override
    {
        if (tmux) {
            ExitThroughCommandMenu(*tmux);
            EXPECT_TRUE(tmux->WaitFor("EXITED=0", 15000)) << tmux->Screen();
        }
        tmux.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Picks the item of the command menu reached with the given moves.
    void Command(const std::string &moves)
    {
        tmux->Keys("'C-\\'");
        ASSERT_TRUE(tmux->WaitFor("Command Menu")) << tmux->Screen();
        tmux->Keys(moves + " Enter");
    }
    std::string Row(int row)
    {
        std::istringstream lines(tmux->Screen());
        std::string line;
        for (int r = 0; r < row && std::getline(lines, line); r++) {
        }
        return line;
    }
    bool WaitGone(const std::string &text)
    {
        for (int waited = 0; waited < 10000; waited += 50) {
            if (tmux->Screen().find(text) == std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitForRow(int row, const std::string &start)
    {
        for (int waited = 0; waited < 10000; waited += 50) {
            if (Row(row).rfind(start, 0) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string dir;
    FarEnd remote;
    std::unique_ptr<TmuxSession> tmux;
};

TEST_F(ScrollBackE2E, ViewerShowsLinesThatScrolledOffAndFindsAString)
{
    std::string board;
    for (int i = 1; i <= 60; i++)
        board += "board line " + std::to_string(100 + i) + (i == 7 ? " the hidden treasure" : "") + "\r\n";
    remote.Send(board + "last line\r\n");
    ASSERT_TRUE(tmux->WaitFor("last line")) << tmux->Screen();
    ASSERT_EQ(tmux->Screen().find("board line 101"), std::string::npos) << "scrolled off the terminal";

    Command("Down Down");   // "Scroll back"
    ASSERT_TRUE(tmux->WaitFor("[S]ave")) << tmux->Screen();
    EXPECT_TRUE(WaitForRow(24, "last line")) << tmux->Screen();
    // The oldest lines are the program's own start-up texts, then the board's.
    tmux->Keys("Home");
    ASSERT_TRUE(WaitForRow(1, "\u25BAERMINAL MODE")) << tmux->Screen();
    EXPECT_TRUE(tmux->WaitFor("board line 101")) << tmux->Screen();
    tmux->Keys("End f");
    ASSERT_TRUE(tmux->WaitFor("Search for what substring?")) << tmux->Screen();
    tmux->Literal("TREASURE");
    tmux->Keys("Enter");
    ASSERT_TRUE(WaitForRow(1, "\u25BAoard line 107 the hidden treasure")) << tmux->Screen();
    tmux->Keys("Escape");
    ASSERT_TRUE(WaitGone("[S]ave")) << tmux->Screen();
    EXPECT_TRUE(WaitForRow(23, "last line")) << "the terminal screen is back\n" << tmux->Screen();
}

TEST_F(ScrollBackE2E, CaptureWritesTheSessionToAFile)
{
    Command("Down Down Down");   // "Capture"
    ASSERT_TRUE(tmux->WaitFor("Enter File For Capture")) << tmux->Screen();
    tmux->Keys("Enter");
    ASSERT_TRUE(tmux->WaitFor("Capture started")) << tmux->Screen();
    ASSERT_TRUE(tmux->WaitFor("\u2592     C ")) << "the status line's capture flag\n" << tmux->Screen();

    remote.Send("\x1b[1;32mWelcome\x1b[0m, caller\r\n" + std::string(90, '=') + "\r\nsee you\r\n");
    ASSERT_TRUE(tmux->WaitFor("see you")) << tmux->Screen();
    Command("Down Down Down");
    ASSERT_TRUE(tmux->WaitFor("Capture Off")) << tmux->Screen();
    // The box takes the next key for itself until it closes.
    ASSERT_TRUE(WaitGone("Capture Off")) << tmux->Screen();

    std::ifstream in(dir + "/CAPTURE.FIL", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Welcome, caller\n" + std::string(90, '=') + "\nsee you\n");
}

}  // namespace
