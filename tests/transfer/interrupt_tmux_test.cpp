// Ctrl-C typed on the real terminal while a ZMODEM send to lrzsz's rz streams through a
// throttled relay: this test program runs itself in a tmux pane (the child test below), where
// the terminal driver raises the interrupt for the busy transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "../support/tmux_session.h"
#include "config/config_record.h"
#include "harness.h"
#include "platform/term/console_ncurses.h"
#include "port/comm_port.h"
#include "relay.h"
#include "screen/console.h"
#include "session/signals.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"

namespace {

// At LineRate, 256 KiB takes 262144 / 11520 ≈ 22.8 s, which leaves the parent ample time to press
// Ctrl-C while the data is still streaming.
constexpr size_t FileSize = 256 * 1024;
// A serial byte costs ten bits, so 115200 / 10 = 11520 bytes per second.
constexpr long LineRate = 11520;  // 115200 bit/s: about 23 s for the file

// This counter is changed inside the signal handler, so it is atomic. It is read for the report
// after the transfer.
std::atomic<int> Interrupts{0};
// sigaction fills this with the action that InstallSignalHandlers set, so CountInterrupt can pass
// the signal on to it.
struct sigaction SessionHandler {};

// Counts the signal, then lets the program's own handler act on it.
void CountInterrupt(int sig)
{
    ++Interrupts;
    // Forwarding preserves the session's own reaction, which the report exposes through the
    // pending flag.
    SessionHandler.sa_handler(sig);
}

}

// The child: runs only inside the pane, when the parent names the file for its report.
TEST(TransferInterruptChild, SendToRz)
{
    // The parent puts this variable in front of the command it runs in the pane. When the test is
    // run directly, it skips.
    const char *out = std::getenv("VR_XFER_CHILD_OUT");
    if (!out)
        GTEST_SKIP() << "runs inside a tmux pane started by TransferInterrupt tests";
    // A real terminal is needed so that the tty driver, not a kill call, turns the typed Ctrl-C
    // into SIGINT.
    ConsoleBackend &tty = NcursesBackend();
    ASSERT_EQ(tty.Begin(), 0);
    // Registered with atexit so the pane's terminal is restored even when an ASSERT ends the test
    // early.
    std::atexit(ConsoleRestoreTerminal);
    ConsoleAttach(&tty);
    SetKeyboardRaw();
    InstallSignalHandlers();
    struct sigaction counting {};
    counting.sa_handler = CountInterrupt;
    sigemptyset(&counting.sa_mask);
    counting.sa_flags = SA_RESTART;
    // This must run after InstallSignalHandlers so that the action saved in SessionHandler is the
    // session's. SA_RESTART restarts interrupted blocking calls instead of failing them with
    // EINTR.
    sigaction(SIGINT, &counting, &SessionHandler);

    TempDir dir;
    const std::string src = dir / "src", dl = dir / "dl";
    ASSERT_EQ(system(("mkdir -p '" + src + "' '" + dl + "'").c_str()), 0);
    const std::string data = RandomBytes(FileSize, 31);
    WriteFile(src + "/slow.bin", data);

    PtyPair ours, theirs;
    // VR_COM1 names the slave of the first pty, so port 1 opened below talks through it, while the
    // relay copies between the two masters.
    setenv("VR_COM1", ptsname(ours.master), 1);
    Config.Port = 1;
    Config.Speed = 115200;
    Config.IgnoreCarrier = 0;
    OpenPort(1, 115200, 0, 8, 1);
    StartPortReader();
    RelayFaults throttled;
    throttled.bytesPerSecond = LineRate;
    // Direction 0 carries the engine's bytes to rz, and direction 1 carries rz's replies. Both are
    // throttled to LineRate.
    LineRelay relay(ours.master, theirs.master, throttled, throttled);
    const pid_t rz = SpawnPeer({"rz", "-q"}, theirs.slave, dl);

    FILE *report = std::fopen(out, "w");
    ASSERT_NE(report, nullptr);
    std::atomic<bool> done{false};
    // The watcher writes STREAMING once 32 KiB have reached rz (about 32768 / 11520 ≈ 2.8 s in),
    // or as soon as the transfer has already ended.
    std::thread watcher([&] {
        while (!done && relay.Moved(0) < 32 * 1024)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::fprintf(report, "STREAMING\n");
        std::fflush(report);
    });
    const std::string list = "\"" + src + "/slow.bin\" ";
    // This call blocks for the whole transfer, and the Ctrl-C arrives while it is streaming.
    const int result = XferRunSend(XFER_ZMODEM, list.c_str(), "Zmodem");
    const int peer = WaitPeer(rz, 60);
    done = true;
    watcher.join();
    relay.Stop();
    StopPortReader();
    ClosePort();
    unsetenv("VR_COM1");
    // The field order must match the sscanf format the parent uses to parse this line.
    std::fprintf(report, "RESULT %d PEER %d SAME %d INTERRUPTS %d PENDING %d\n", result, peer,
                 ReadFile(dl + "/slow.bin") == data ? 1 : 0, Interrupts.load(),
                 XferInterruptRequested.load());
    std::fclose(report);
}

TEST(TransferInterrupt, CtrlCDuringASendToRzEndsTheStreamingAndTheTransferFinishes)
{
    TempDir dir;
    const std::string report = dir / "report";
    char self[4096];
    // readlink does not add a terminator, so the path is cut at n, or left empty when the call
    // fails.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    // The pane runs this same binary, filtered to the child test, with the report path in its
    // environment.
    TmuxSession tmux("VR_XFER_CHILD_OUT=" + report + " " + self +
                         " --gtest_filter=TransferInterruptChild.SendToRz",
                     dir.Path());

    // Each try waits 20 ms, so seconds * 50 tries make the limit; for example, 60 s is 3000 tries.
    auto waitFor = [&](const std::string &word, int seconds) {
        for (int waited = 0; waited < seconds * 50; ++waited) {
            if (FileExists(report) && ReadFile(report).find(word) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(waitFor("STREAMING", 60)) << tmux.Screen();
    // tmux types Ctrl-C into the pane, where the terminal driver turns it into SIGINT for the
    // foreground process.
    tmux.Keys("C-c");
    ASSERT_TRUE(waitFor("RESULT", 120)) << tmux.Screen();

    int result = -1, peer = -1, same = 0, interrupts = 0, pending = -1;
    const std::string text = ReadFile(report);
    // Parsing starts at the word RESULT so the earlier STREAMING line is skipped. Anything other
    // than five fields fails the test and shows the whole report.
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("RESULT"), "RESULT %d PEER %d SAME %d INTERRUPTS %d PENDING %d",
                          &result, &peer, &same, &interrupts, &pending), 5)
        << text;
    EXPECT_EQ(interrupts, 1) << "the terminal raised the interrupt for the key";
    EXPECT_EQ(pending, 0) << "the streaming loop took it";
    EXPECT_EQ(result, 0) << "the transfer went on after the break in the stream";
    EXPECT_EQ(peer, 0);
    EXPECT_EQ(same, 1) << "rz has the whole file";
}
