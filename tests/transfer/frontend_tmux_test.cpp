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
#include "config/byte_codec.h"
#include "config/config_codec.h"
#include "config/config_defaults.h"
#include "config/config_record.h"
#include "platform/net/socket.h"
#include "harness.h"
#include "relay.h"

namespace {

// The place of a row below a menu's title on the screen; -1 when it is not listed.
int RowPlace(const std::string &screen, const std::string &title, const std::string &name)
{
    const size_t top = screen.find(title);
    if (top == std::string::npos)
        return -1;
    size_t line = screen.find('\n', top);
    for (int place = 0; line != std::string::npos && place < 20; ++place) {
        const size_t end = screen.find('\n', line + 1);
        const std::string text = screen.substr(line + 1, end == std::string::npos ? end : end - line - 1);
        if (text.find("  " + name + "  ") != std::string::npos)
            return place;
        line = end;
    }
    return -1;
}

class FrontEndInTmux : public ::testing::Test {
protected:
    void SetUp() override { Start(PTY_PORT); }
    // The program on a line whose far end is master_: COM2 on a pty, or port 9's pipe served
    // by a socket here. A pipe run gets a VR.CFG for port 9; so does one with a download folder.
    enum PortKind { PTY_PORT, PIPE_PORT };
    void Start(PortKind kind, const std::string &downloadDir = "")
    {
        // The relay may write to a far end that has just ended.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(mkdir((dir_ / "src").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ / "remote").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ / "run").c_str(), 0755), 0);
        std::string env;
        int listener = -1;
        if (kind == PTY_PORT) {
            char name[128] = {};
            ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
            termios t{};
            tcgetattr(slave_, &t);
            cfmakeraw(&t);
            tcsetattr(slave_, TCSANOW, &t);
            env = "VR_COM2=" + std::string(name) + " ";
        } else {
            listener = UnixListen((dir_ / "line").c_str());
            ASSERT_GE(listener, 0);
        }
        if (kind == PIPE_PORT || !downloadDir.empty()) {
            ConfigRecord cfg;
            SetConfigDefaults(cfg);
            cfg.Port = kind == PIPE_PORT ? 9 : 2;
            SetSlot(cfg.PipeName, (dir_ / "line").c_str());
            SetSlot(cfg.DownloadDir, downloadDir.c_str());
            std::string image(CFG_FILE_SIZE, '\0');
            EncodeConfig(cfg, reinterpret_cast<uint8_t *>(image.data()));
            WriteFile(dir_ / "run/VR.CFG", image);
        }
        tmux_ = std::make_unique<TmuxSession>(env + VrBinary(), dir_ / "run");
        if (kind == PIPE_PORT) {
            pollfd p{listener, POLLIN, 0};
            ASSERT_GT(poll(&p, 1, 15000), 0) << tmux_->Screen();
            master_ = UnixAccept(listener);
            close(listener);
            ASSERT_GE(master_, 0);
        }
        for (int waited = 0; waited < 150; ++waited) {
            const std::string screen = tmux_->Screen();
            if (screen.find("Send initialization string?") != std::string::npos)
                tmux_->Keys("n");
            else if (screen.find("for menu command screen") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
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
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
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
    // Picks the row named `name` (exactly, as the menu shows it) from the first row down.
    void ChooseRow(const char *title, const std::string &name)
    {
        ASSERT_TRUE(tmux_->WaitFor(title)) << tmux_->Screen();
        const int downs = RowPlace(tmux_->Screen(), title, name);
        ASSERT_GE(downs, 0) << name << "\n" << tmux_->Screen();
        tmux_->Keys("Home");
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
const char *const ZMODEM_ROW = "Zmodem batch";
const char *const LRZSZ_ROW = "Zmodem rz/sz";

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
    const char *name;               // the row as the menus show it
    bool prompts;                   // a receive asks for the file name
    bool batch;                     // a send collects files in the Send Batch dialog
    std::vector<std::string> sender, receiver;   // far end; "@" stands for the file name
    const char *ready;              // what an external row's program says when it has the line
};

const RowCase Rows[] = {
    {"Xmodem", true, false, {"sx", "@"}, {"rx", "@"}, nullptr},
    {"Xmodem CRC", true, false, {"sx", "@"}, {"rx", "-c", "@"}, nullptr},
    {"Xmodem-1k", true, false, {"sx", "-k", "@"}, {"rx", "-c", "@"}, nullptr},
    {"Ymodem batch", false, true, {"sb", "@"}, {"rb"}, nullptr},
    {"Ymodem-G batch", false, true, {"sb", "@"}, {"rb"}, nullptr},
    {"Ymodem rb/sb", false, false, {"sb", "@"}, {"rb"}, "rb waiting to receive"},
    {"Xmodem rx/sx", true, false, {"sx", "@"}, {"rx", "-c", "@"}, "ready to receive"},
    {"Zmodem rz/sz", false, false, {"sz", "@"}, {"rz"}, "rz waiting to receive"},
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
    int count = 0;
    for (const RowCase &row : Rows) {
        SCOPED_TRACE(row.name);
        const bool xmodem = row.sender[0] == "sx";
        const std::string got = xmodem ? "got-" + std::to_string(++count) + ".bin" : "random.dat";
        // Download: the program receives what the far end sends.
        std::remove((dir_ / ("run/" + got)).c_str());
        Command(RECEIVE_FILES);
        ChooseRow("Receive File", row.name);
        if (row.prompts) {
            ASSERT_TRUE(tmux_->WaitFor("Filename to receive")) << tmux_->Screen();
            tmux_->Keys("End");
            for (int i = 0; i < 66; ++i)
                tmux_->Keys("BSpace");
            tmux_->Literal(dir_ / ("run/" + got));
            tmux_->Keys("Enter");
        }
        if (row.ready) {
            ASSERT_TRUE(tmux_->WaitFor(row.ready)) << tmux_->Screen();
        }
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
        ChooseRow("Send Files", row.name);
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

namespace {

// C-Kermit's rows on a pty port and on port 9's pipe, where the program gets a pty relayed to
// the socket. The far end is C-Kermit on the test's side of the line.
class KermitRowsInTmux : public FrontEndInTmux, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (system("command -v kermit >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "C-Kermit is not installed (scripts/setup.sh installs ckermit)";
        downloads_ = dir_ / "dl";
        ASSERT_EQ(mkdir(downloads_.c_str(), 0755), 0);
        Start(GetParam() ? PIPE_PORT : PTY_PORT, downloads_);
        WriteFile(dir_ / "src/random.dat", RandomBytes(30000, 5));
    }
    // C-Kermit's interactive prompt: commands typed into the program's window.
    void AtPrompt(const std::string &command)
    {
        ASSERT_TRUE(tmux_->WaitFor("C-Kermit>", 20000)) << tmux_->Screen();
        tmux_->Literal(command);
        tmux_->Keys("Enter");
    }
    void LeavePrompt()
    {
        AtPrompt("set exit warning off");
        AtPrompt("exit");
    }
    // The Filename prompt of a send: the row takes its files its own way, or from the name.
    void NameToSend(const std::string &name)
    {
        ASSERT_TRUE(tmux_->WaitFor("Filename to send")) << tmux_->Screen();
        tmux_->Keys("End");
        for (int i = 0; i < 66; ++i)
            tmux_->Keys("BSpace");
        tmux_->Literal(name);
        tmux_->Keys("Enter");
    }
    void BackInTerminalMode()
    {
        ASSERT_TRUE(tmux_->WaitFor("for menu command screen", 30000)) << tmux_->Screen();
        OpenCommandMenu();
        tmux_->Keys("Escape");
    }
    std::vector<std::string> FarKermit(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"kermit", "-F", "0", "-i"});
        return args;
    }

    std::string downloads_;
};

TEST_P(KermitRowsInTmux, EveryRowDownloadsIntoTheDownloadFolderAndUploads)
{
    const std::string sent = ReadFile(dir_ / "src/random.dat");
    const std::string source = dir_ / "src/random.dat";
    for (const char *row : {"CKermit", "CKermit Server", "CKermit Prompt"}) {
        SCOPED_TRACE(row);
        const bool server = std::string(row) == "CKermit Server", prompt = std::string(row) == "CKermit Prompt";
        std::remove((downloads_ + "/random.dat").c_str());
        Command(RECEIVE_FILES);
        ChooseRow("Receive File", row);
        if (prompt)
            AtPrompt("receive");
        EXPECT_EQ(RunRemote(FarKermit(server ? std::vector<std::string>{"-C", "send random.dat,finish,exit"}
                                             : std::vector<std::string>{"-s", "random.dat"}),
                            dir_ / "src", 60),
                  0)
            << tmux_->Screen();
        if (prompt)
            LeavePrompt();
        BackInTerminalMode();
        EXPECT_EQ(ReadFile(downloads_ + "/random.dat"), sent) << "into " << downloads_;
        EXPECT_FALSE(FileExists(dir_ / "run/random.dat"));

        std::remove((dir_ / "remote/random.dat").c_str());
        if (!server)
            StartRemote(FarKermit({"-r"}), dir_ / "remote");
        Command(SEND_FILES);
        ChooseRow("Send Files", row);
        NameToSend(source);
        if (server) {
            EXPECT_EQ(RunRemote(FarKermit({"-C", "get " + source + ",finish,exit"}), dir_ / "remote", 60), 0)
                << tmux_->Screen();
        }
        if (prompt)
            AtPrompt("send " + source);
        if (!server) {
            EXPECT_EQ(FinishRemote(), 0) << tmux_->Screen();
        }
        if (prompt)
            LeavePrompt();   // keys typed while it sends would be its transfer commands
        BackInTerminalMode();
        EXPECT_EQ(ReadFile(dir_ / "remote/random.dat"), sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, KermitRowsInTmux, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Pipe" : "Pty"; });

// A row that is handed the line's descriptor cannot run without an open port: it says so.
TEST(ExternalRowInTmux, WithoutAnOpenPortTheRowSaysSo)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "run").c_str(), 0755), 0);
    ConfigRecord cfg;
    SetConfigDefaults(cfg);
    cfg.Port = 9;
    cfg.LogEnabled = 1;
    SetSlot(cfg.PipeName, (dir / "nobody-serves-this").c_str());
    std::string image(CFG_FILE_SIZE, '\0');
    EncodeConfig(cfg, reinterpret_cast<uint8_t *>(image.data()));
    WriteFile(dir / "run/VR.CFG", image);
    TmuxSession tmux(VrBinary(), dir / "run");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 15000)) << tmux.Screen();
    tmux.Keys("NPage");
    ASSERT_TRUE(tmux.WaitFor("Receive File")) << tmux.Screen();
    const int downs = RowPlace(tmux.Screen(), "Receive File", "Zmodem rz/sz");
    ASSERT_GE(downs, 0) << tmux.Screen();
    tmux.Keys("Home");
    for (int i = 0; i < downs; ++i)
        tmux.Keys("Down");
    tmux.Keys("Enter");
    EXPECT_TRUE(tmux.WaitFor("No open port to hand to the program")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.WaitGone("No open port to hand to the program")) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0")) << tmux.Screen();
    EXPECT_NE(ReadFile(dir / "run/VRUSE.LOG").find("Protocol command refused: No open port"), std::string::npos);
}

}  // namespace
