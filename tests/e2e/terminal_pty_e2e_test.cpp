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

#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

// The far end of the line: keeps everything the program sends, can send and echo back.
class FarEnd {
public:
    FarEnd()
    {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        path_ = name;
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        reader_ = std::thread([this] { Read(); });
    }
    ~FarEnd()
    {
        stop_ = true;
        reader_.join();
        close(master_);
        close(slave_);
    }
    const std::string &Path() const { return path_; }
    void Send(const std::string &s) { (void)!write(master_, s.data(), s.size()); }
    void Echo(bool on) { echo_ = on; }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool WaitReceived(const std::string &text, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (Received().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    void Read()
    {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[512];
            long n = read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<size_t>(n));
            }
            if (echo_)
                (void)!write(master_, buf, static_cast<size_t>(n));
        }
    }
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> echo_{false};
    std::mutex mutex_;
    std::string received_;
};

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

// Ctrl-C at rest is a key that sends 0x03. While the keyboard thread is busy (here in the
// command menu) the terminal raises the interrupt for it: the handler sends 0x03 and the menu,
// which would leave on any other key, stays; Ctrl-\ and Ctrl-Z remain keys all the while.
TEST(TerminalOverPty, CtrlCIsAKeyAtRestAndTheInterruptWhileBusy)
{
    char tmpl[] = "/tmp/vrptyXXXXXX";
    std::string dir = mkdtemp(tmpl);
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    tmux.Keys("C-c");
    ASSERT_TRUE(remote.WaitReceived("\x03")) << "at rest Ctrl-C is sent as a key";

    tmux.Keys("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
    tmux.Keys("C-c");
    ASSERT_TRUE(remote.WaitReceived("\x03\x03")) << "the interrupt handler sends 0x03";
    EXPECT_TRUE(tmux.WaitFor("Command Menu")) << "the menu saw no key: " << tmux.Screen();
    tmux.Keys("C-z");  // a key, not a stop: the menu leaves on it
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    EXPECT_EQ(remote.Received().find("\x03\x03\x03"), std::string::npos) << "no third ^C";
    fs::remove_all(dir);
}
