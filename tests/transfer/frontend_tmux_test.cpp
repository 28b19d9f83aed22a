// The real vr2os2 in tmux on a pty line with lrzsz at the far end: a download the remote side
// starts, downloads and uploads chosen from the menus, and an external protocol row that runs
// lrzsz's rz on the line the program has open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/vr_program.h"
#include "harness.h"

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
    void Command(int downs)
    {
        OpenCommandMenu();
        for (int i = 0; i < downs; ++i)
            tmux_->Keys("Down");
        tmux_->Keys("Enter");
    }
    void ChooseRow(const char *title, int downs)
    {
        ASSERT_TRUE(tmux_->WaitFor(title)) << tmux_->Screen();
        for (int i = 0; i < downs; ++i)
            tmux_->Keys("Down");
        tmux_->Keys("Enter");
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
};

enum { SEND_FILES = 16, RECEIVE_FILES = 17 };
enum { ZMODEM_ROW = 7, LRZSZ_ROW = 8 };   // menu places: built-in rows first, then lrzsz's

TEST_F(FrontEndInTmux, RemoteSzStartsTheDownloadByItself)
{
    const auto names = MakeFiles();
    const pid_t sz = SpawnPeer({"sz", names[0], names[1], names[2]}, master_, dir_ / "src");
    EXPECT_EQ(WaitPeer(sz, 90), 0) << tmux_->Screen();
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
    const pid_t sz = SpawnPeer({"sz", names[1], names[2]}, master_, dir_ / "src");
    EXPECT_EQ(WaitPeer(sz, 90), 0) << tmux_->Screen();
    ExpectSame({names[1], names[2]}, dir_ / "run");
    ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();

    const pid_t rz = SpawnPeer({"rz"}, master_, dir_ / "remote");
    Command(SEND_FILES);
    ChooseRow("Send Files", ZMODEM_ROW);
    ASSERT_TRUE(tmux_->WaitFor("Send Batch")) << tmux_->Screen();
    tmux_->Keys("C-a");
    tmux_->Literal(dir_ / "src/*.dat");
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitFor("random  .dat")) << tmux_->Screen();
    tmux_->Literal("with*");
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitFor("with blanks.")) << tmux_->Screen();
    tmux_->Keys("Enter");
    EXPECT_EQ(WaitPeer(rz, 90), 0) << tmux_->Screen();
    ExpectSame({"random.dat", "with blanks.txt"}, dir_ / "remote");
    ASSERT_TRUE(tmux_->WaitFor("for menu command screen")) << tmux_->Screen();
}

TEST_F(FrontEndInTmux, ExternalRowRunsRzOnTheInheritedLine)
{
    const auto names = MakeFiles();
    Command(RECEIVE_FILES);
    ChooseRow("Receive File", LRZSZ_ROW);
    const pid_t sz = SpawnPeer({"sz", names[1], names[2]}, master_, dir_ / "src");
    EXPECT_EQ(WaitPeer(sz, 90), 0) << tmux_->Screen();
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
