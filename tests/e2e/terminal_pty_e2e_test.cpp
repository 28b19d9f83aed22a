// The real vr2os2 in tmux as a terminal on a pty line: what the far end sends is shown with
// its colours, what the user types reaches the far end.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"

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
        // Programs the test starts (tmux and what runs in it) must not hold the far end open.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        reader_ = std::thread([this] { Read(); });
    }
    ~FarEnd()
    {
        HangUp();
        close(slave_);
    }
    // The far end goes away: what the line's reader sees when an adapter is unplugged.
    void HangUp()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (master_ >= 0)
            close(master_);
        master_ = -1;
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

TEST(TerminalOverPty, ASecondCopyOnTheLineIsTurnedAwayAndALostLineGoesOffline)
{
    ScratchDir dir("vrpty");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    ConfigRecord cfg{};
    SetConfigDefaults(cfg);
    cfg.LogEnabled = 1;
    SetSlot(cfg.LogFile, "VR.LOG");
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir.Path() + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
    const std::string command = "VR_COM2=" + remote.Path() + " " + Binary;

    TmuxSession first(command, dir.Path());
    ASSERT_TRUE(first.WaitFor("Send initialization string?", 15000)) << first.Screen();
    first.Keys("n");
    ASSERT_TRUE(first.WaitFor("for menu command screen")) << first.Screen();

    // Both copies share the working and the runtime directory.
    TmuxSession second(command, dir.Path());
    ASSERT_TRUE(second.WaitFor("for menu command screen", 15000)) << second.Screen();
    std::string screen = second.Screen();
    EXPECT_NE(screen.find("COM2 (" + remote.Path() + ") is in use by another program"),
              std::string::npos) << screen;
    EXPECT_NE(screen.find("is in use by another copy: running without it"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Initializing the modem"), std::string::npos) << screen;

    // What the far end sends goes to the first copy, whole.
    remote.Send("for the first copy");
    EXPECT_TRUE(first.WaitFor("for the first copy")) << first.Screen();
    EXPECT_EQ(second.Screen().find("for the first copy"), std::string::npos);
    ExitThroughCommandMenu(second);
    ASSERT_TRUE(second.WaitFor("EXITED=0", 15000)) << second.Screen();
    EXPECT_TRUE(fs::is_socket(dir.Path() + "/vantorel/VRXFER")) << "the first copy keeps its pipe";

    // The line vanishes under the first copy: carrier lost, logged, status line offline.
    ASSERT_TRUE(first.WaitFor(":0")) << "the online timer runs\n" << first.Screen();
    remote.HangUp();
    ASSERT_TRUE(first.WaitFor(" Offline ", 10000)) << first.Screen();
    ExitThroughCommandMenu(first);
    ASSERT_TRUE(first.WaitFor("EXITED=0", 15000)) << first.Screen();
    std::ifstream log(dir.Path() + "/VR.LOG");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("| Offline : Carrier dropped"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::is_empty(dir.Path() + "/vantorel")) << "no socket or lock is left behind";
}
