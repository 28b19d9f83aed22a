// The real vr2os2 in tmux on a pty line with lrzsz at the far end: a download the remote side
// starts, downloads and uploads chosen from the menus, and an external protocol row that runs
// lrzsz's rz on the line the program has open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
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
        // The relay may write to a far end that has just ended.
        std::signal(SIGPIPE, SIG_IGN);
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
    // `enough`, when given, ends a far end that is still waiting once the program has what it
    // wanted: an lrzsz receiver on a pty can lose its last acknowledgement when it exits.
    int RunRemote(const std::vector<std::string> &argv, const std::string &cwd, int timeoutSec = 90,
                  const std::function<bool()> &enough = nullptr)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            return -1;
        LineRelay relay(sv[1], master_, {}, {});
        const pid_t pid = SpawnPeer(argv, sv[0], cwd);
        close(sv[0]);
        int status = -1;
        for (int waited = 0; waited < timeoutSec * 10; ++waited) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 200 + WTERMSIG(raw);
                break;
            }
            if (enough && enough()) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                status = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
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

namespace {

// A row of the menus with the lrzsz programs at the far end for each direction.
struct RowCase {
    const char *name;
    int place;                      // downs from the first item of the menus
    bool prompts;                   // a receive asks for the file name
    bool batch;                     // a send collects files in the Send Batch dialog
    std::vector<std::string> sender, receiver;   // far end; "@" stands for the file name
    const char *ready;              // what an external row's program says when it has the line
};

const RowCase Rows[] = {
    {"Xmodem", 2, true, false, {"sx", "@"}, {"rx", "@"}, nullptr},
    {"Xmodem CRC", 3, true, false, {"sx", "@"}, {"rx", "-c", "@"}, nullptr},
    {"Xmodem-1k", 4, true, false, {"sx", "-k", "@"}, {"rx", "-c", "@"}, nullptr},
    {"Ymodem batch", 5, false, true, {"sb", "@"}, {"rb"}, nullptr},
    {"Ymodem-G batch", 6, false, true, {"sb", "@"}, {"rb"}, nullptr},
    {"Ymodem rb/sb", 9, false, false, {"sb", "@"}, {"rb"}, "rb waiting to receive"},
    {"Xmodem rx/sx", 10, true, false, {"sx", "@"}, {"rx", "-c", "@"}, "ready to receive"},
    {"Zmodem rz/sz", 8, false, false, {"sz", "@"}, {"rz"}, "rz waiting to receive"},
};

std::vector<std::string> WithName(std::vector<std::string> argv, const std::string &name)
{
    for (std::string &a : argv)
        if (a == "@")
            a = name;
    return argv;
}

// XMODEM has no length: a received file is the original padded with Ctrl-Z to a block.
::testing::AssertionResult SameOrPadded(const std::string &got, const std::string &sent, bool padded)
{
    if (got == sent)
        return ::testing::AssertionSuccess();
    if (padded && got.size() > sent.size() && got.compare(0, sent.size(), sent) == 0 &&
        got.find_first_not_of('\x1A', sent.size()) == std::string::npos && got.size() - sent.size() < 1024)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.size() << " bytes received for " << sent.size();
}

TEST_F(FrontEndInTmux, EveryRowDownloadsAndUploads)
{
    WriteFile(dir_ / "src/random.dat", RandomBytes(40000, 11));
    const std::string sent = ReadFile(dir_ / "src/random.dat");
    for (const RowCase &row : Rows) {
        SCOPED_TRACE(row.name);
        const bool xmodem = row.sender[0] == "sx";
        const std::string got = xmodem ? "got-" + std::to_string(row.place) + ".bin" : "random.dat";
        // Download: the program receives what the far end sends.
        std::remove((dir_ / ("run/" + got)).c_str());
        Command(RECEIVE_FILES);
        ChooseRow("Receive File", row.place);
        if (row.prompts) {
            ASSERT_TRUE(tmux_->WaitFor("Filename to receive")) << tmux_->Screen();
            tmux_->Keys("End");
            for (int i = 0; i < 66; ++i)
                tmux_->Keys("BSpace");
            tmux_->Literal(dir_ / ("run/" + got));
            tmux_->Keys("Enter");
        }
        if (row.ready)
            ASSERT_TRUE(tmux_->WaitFor(row.ready)) << tmux_->Screen();
        const std::string into = dir_ / ("run/" + got);
        auto arrived = [&] {
            return row.ready && tmux_->Screen().find("for menu command screen") != std::string::npos &&
                   SameOrPadded(ReadFile(into), sent, xmodem);
        };
        EXPECT_EQ(RunRemote(WithName(row.sender, "random.dat"), dir_ / "src", 90, arrived), 0) << tmux_->Screen();
        EXPECT_TRUE(SameOrPadded(ReadFile(into), sent, xmodem));
        OpenCommandMenu();
        tmux_->Keys("Escape");

        // Upload: the far end receives what the program sends.
        std::remove((dir_ / ("remote/" + got)).c_str());
        StartRemote(WithName(row.receiver, got), dir_ / "remote");
        Command(SEND_FILES);
        ChooseRow("Send Files", row.place);
        if (row.batch) {
            ASSERT_TRUE(tmux_->WaitFor("Send Batch")) << tmux_->Screen();
            tmux_->Keys("Home");
            tmux_->Literal(dir_ / "src/random.dat");
            tmux_->Keys("Enter");
            ASSERT_TRUE(tmux_->WaitFor("random  .dat")) << tmux_->Screen();
            tmux_->Keys("Enter");
        } else {
            ASSERT_TRUE(tmux_->WaitFor("Filename to send")) << tmux_->Screen();
            tmux_->Keys("End");
            for (int i = 0; i < 66; ++i)
                tmux_->Keys("BSpace");
            tmux_->Literal(dir_ / "src/random.dat");
            tmux_->Keys("Enter");
        }
        EXPECT_EQ(FinishRemote(), 0) << tmux_->Screen();
        EXPECT_TRUE(SameOrPadded(ReadFile(dir_ / ("remote/" + got)), sent, xmodem));
        OpenCommandMenu();
        tmux_->Keys("Escape");
    }
}

}  // namespace
