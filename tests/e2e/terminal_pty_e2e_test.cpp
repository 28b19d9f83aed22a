// The real vr2os2 in tmux as a terminal on a pty line: what the far end sends is shown with
// its colours, what the user types reaches the far end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "../support/far_end.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

const std::string Binary = VrBinary();


}

TEST(TerminalOverPty, TypedKeysGoOutAndTheRemoteScreenComesIn)
{
    char tmpl[] = "/tmp/vrptyXXXXXX";
    std::string dir = mkdtemp(tmpl);
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());

    // The default configuration uses COM2.
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);

    // A pty reports carrier, so the program asks before it sends the modem string.
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    // Until the status line takes over, the bottom row carries the title.
    std::string atQuestion = tmux.Screen();
    std::string title = "\u2592" + std::string(29, ' ') + "Vantorel Communications" +
                        std::string(26, ' ') + "\u2592";
    EXPECT_NE(atQuestion.find(title), std::string::npos) << atQuestion;
    tmux.Keys("y");
    ASSERT_TRUE(remote.WaitReceived("ATZ\r")) << remote.Received();
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    // Typed text reaches the far end, and its echo comes back onto the screen.
    remote.Echo(true);
    tmux.Literal("hello board");
    ASSERT_TRUE(remote.WaitReceived("hello board")) << remote.Received();
    EXPECT_TRUE(tmux.WaitFor("hello board")) << tmux.Screen();
    remote.Echo(false);

    // ANSI colour art from the board: bright red on blue, then a cursor move.
    remote.Send("\x1b[2J\x1b[1;31;44mRED ON BLUE\x1b[0m\x1b[5;10HAt row five");
    ASSERT_TRUE(tmux.WaitFor("At row five")) << tmux.Screen();
    std::string screen = tmux.Screen();
    size_t row5 = 0;
    for (int i = 0; i < 4; ++i)
        row5 = screen.find('\n', row5) + 1;
    EXPECT_EQ(screen.substr(row5, 20), "         At row five") << screen;
    std::string colours = tmux.ScreenWithColours();
    // tmux reports bright red foreground as 91 (or bold 1;31) and blue background as 44.
    bool red = colours.find("91") != std::string::npos || colours.find("1;31") != std::string::npos;
    EXPECT_TRUE(red) << colours;
    EXPECT_NE(colours.find("44"), std::string::npos) << colours;

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    fs::remove_all(dir);
}
