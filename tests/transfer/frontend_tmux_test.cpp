// The real vr2os2 in tmux on a pty line with lrzsz at the far end: a download the remote side
// starts, downloads and uploads chosen from the menus, and an external protocol row that runs
// lrzsz's rz on the line the program has open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/vr_program.h"
#include "harness.h"
#include "relay.h"

namespace {

class FrontEndInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir((dir_ / "src").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ / "remote").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ / "run").c_str(), 0755), 0);
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        tmux_ = std::make_unique<TmuxSession>("VR_COM2=" + std::string(name) + " " + VrBinary(), dir_ / "run");
        ASSERT_TRUE(tmux_->WaitFor("Send initialization string?", 15000)) << tmux_->Screen();
        tmux_->Keys("n");
        ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();
        Drain();
    }
    void TearDown() override
    {
        FinishRemote();
        if (tmux_) {
            OpenCommandMenu();
            tmux_->Keys("Escape");
            ExitThroughCommandMenu(*tmux_);
            EXPECT_TRUE(tmux_->WaitFor("EXITED=0")) << tmux_->Screen();
        }
        tmux_.reset();
        close(master_);
        close(slave_);
    }
    // What the program sent before the remote program starts is not the remote's business.
    void Drain()
    {
        char buf[512];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 100) > 0 && read(master_, buf, sizeof buf) > 0) {
        }
    }
    // Keys pressed while a transfer finishes belong to the transfer: ask until the menu comes.
    void OpenCommandMenu()
    {
        for (int i = 0; i < 20; ++i) {
            tmux_->Keys("'C-\\'");
            if (tmux_->WaitFor("Command Menu", 1500))
                return;
        }
        FAIL() << tmux_->Screen();
    }
    // keys move the command menu's bar to the command.
    void Command(const char *keys)
    {
        OpenCommandMenu();
        tmux_->Keys(keys);
        tmux_->Keys("Enter");
    }
    void ChooseRow(const char *title, int downs)
    {
        ASSERT_TRUE(tmux_->WaitFor(title)) << tmux_->Screen();
        for (int i = 0; i < downs; ++i)
            tmux_->Keys("Down");
        tmux_->Keys("Enter");
    }
    // Runs an lrzsz program at the far end. It talks through a socket relayed to the line, not
    // on the pty itself: lrzsz flushes its terminal's input when it ends, which on a pty
    // would throw away what it just sent to the program's side.
    int RunRemote(const std::vector<std::string> &argv, const std::string &cwd, int timeoutSec = 90)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            return -1;
        LineRelay relay(sv[1], master_, {}, {});
        const pid_t pid = SpawnPeer(argv, sv[0], cwd);
        close(sv[0]);
        const int status = WaitPeer(pid, timeoutSec);
        relay.Stop();
        close(sv[1]);
        return status;
    }
    // Starts one in the background; FinishRemote waits for it.
    void StartRemote(const std::vector<std::string> &argv, const std::string &cwd)
    {
        remote_ = std::thread([this, argv, cwd] { remoteStatus_ = RunRemote(argv, cwd); });
    }
    int FinishRemote()
    {
        if (remote_.joinable())
            remote_.join();
        return remoteStatus_;
    }
    std::vector<std::string> MakeFiles()
    {
        WriteFile(dir_ / "src/empty.bin", "");
        WriteFile(dir_ / "src/with blanks.txt", "a file\r\nwhose name has blanks\n");
        WriteFile(dir_ / "src/random.dat", RandomBytes(150000, 7));
        return {"empty.bin", "with blanks.txt", "random.dat"};
    }
    void ExpectSame(const std::vector<std::string> &names, const std::string &into)
    {
        for (const std::string &n : names) {
            ASSERT_TRUE(FileExists(into + "/" + n)) << n << "\n" << tmux_->Screen();
            EXPECT_EQ(ReadFile(into + "/" + n), ReadFile(dir_ / ("src/" + n))) << n;
        }
    }

    TempDir dir_;
    int master_ = -1, slave_ = -1;
    std::unique_ptr<TmuxSession> tmux_;
    std::thread remote_;
    int remoteStatus_ = -1;
};

// Third column of the command menu: "Send files", then "Receive files".
const char *const SEND_FILES = "Right Right";
const char *const RECEIVE_FILES = "Right Right Down";
enum { ZMODEM_ROW = 7, LRZSZ_ROW = 8 };   // menu places: built-in rows first, then lrzsz's

TEST_F(FrontEndInTmux, RemoteSzStartsTheDownloadByItself)
{
    const auto names = MakeFiles();
    EXPECT_EQ(RunRemote({"sz", names[0], names[1], names[2]}, dir_ / "src"), 0) << tmux_->Screen();
    ExpectSame(names, dir_ / "run");
    // Once the transfer is over the terminal screen is back.
    EXPECT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();
}

TEST_F(FrontEndInTmux, ReceiveAndSendThroughTheMenusWithZmodem)
{
    const auto names = MakeFiles();
    Command(RECEIVE_FILES);
    ChooseRow("Receive File", ZMODEM_ROW);
    ASSERT_TRUE(tmux_->WaitFor("File Transfer Information")) << tmux_->Screen();
    EXPECT_EQ(RunRemote({"sz", names[1], names[2]}, dir_ / "src"), 0) << tmux_->Screen();
    ExpectSame({names[1], names[2]}, dir_ / "run");
    ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();

    StartRemote({"rz"}, dir_ / "remote");
    Command(SEND_FILES);
    ChooseRow("Send Files", ZMODEM_ROW);
    ASSERT_TRUE(tmux_->WaitFor("Send Batch")) << tmux_->Screen();
    tmux_->Keys("Home");   // typing overwrites the directory offered
    tmux_->Literal(dir_ / "src/*.dat");
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitFor("random  .dat")) << tmux_->Screen();
    tmux_->Literal("with*");
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitFor("with blanks.")) << tmux_->Screen();
    tmux_->Keys("Enter");
    EXPECT_EQ(FinishRemote(), 0) << tmux_->Screen();
    ExpectSame({"random.dat", "with blanks.txt"}, dir_ / "remote");
    ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();
}

TEST_F(FrontEndInTmux, ExternalRowRunsRzOnTheInheritedLine)
{
    const auto names = MakeFiles();
    Command(RECEIVE_FILES);
    ChooseRow("Receive File", LRZSZ_ROW);
    // rz has the terminal and the line; what the far end sends from now on is its alone.
    ASSERT_TRUE(tmux_->WaitFor("rz waiting to receive")) << tmux_->Screen();
    EXPECT_EQ(RunRemote({"sz", names[1], names[2]}, dir_ / "src"), 0) << tmux_->Screen();
    ExpectSame({names[1], names[2]}, dir_ / "run");
    ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();
    // The line is the program's again: typed text reaches the far end.
    Drain();
    tmux_->Literal("after");
    char buf[64] = {};
    pollfd p{master_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(read(master_, buf, sizeof buf), 0))).substr(0, 1), "a");
}

}  // namespace
