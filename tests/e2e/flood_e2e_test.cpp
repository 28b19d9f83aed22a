// A remote side that floods the line with what costs the terminal work (BEL, ENQ) or asks for
// replies it never reads never takes the keyboard away: the command menu opens and Hang-up
// runs while the flood goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "../support/raw_pty.h"
#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "emulation/emulation.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pty line whose far side writes one pattern over and over and reads (and drops) what comes
// back only when asked to.
class FloodingLine {
public:
    FloodingLine(std::string pattern, bool reads) : pattern_(std::move(pattern)), reads_(reads)
    {
        if (!OpenRawPty(master_, slave_, path_))
            return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~FloodingLine()
    {
        Stop();
        close(master_);
        close(slave_);
    }
    const std::string &Path() const { return path_; }
    void Start()
    {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    long Written() const { return written_; }
    bool WaitWritten(long bytes, int ms = 20000) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (written_ < bytes && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return written_ >= bytes;
    }

private:
    void Run()
    {
        std::string block;
        while (block.size() < 4096)
            block += pattern_;
        size_t at = 0;
        while (!stop_) {
            pollfd p{master_, short(POLLOUT | (reads_ ? POLLIN : 0)), 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            if (p.revents & POLLIN) {
                char sink[4096];
                (void)!read(master_, sink, sizeof sink);
            }
            if (p.revents & POLLOUT) {
                long n = write(master_, block.data() + at, block.size() - at);
                if (n > 0) {
                    written_ += n;
                    at = (at + size_t(n)) % block.size();
                }
            }
        }
    }
    std::string pattern_;
    bool reads_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> written_{0};
};

struct Flood {
    const char *what;
    std::string pattern;
    int emulation;
    int pacing;
    bool remoteReads;
};

// Opens the command menu and hangs up while the flood runs; returns how long the menu took.
void KeyboardServedDuringFlood(const Flood &f)
{
    ScratchDir dir("vrflood");
    FloodingLine line(f.pattern, f.remoteReads);
    ASSERT_FALSE(line.Path().empty());
    ConfigRecord cfg{};
    SetConfigDefaults(cfg);
    cfg.Emulation = int16_t(f.emulation);
    cfg.Pacing = int16_t(f.pacing);
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir.Path() + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;

    TmuxSession tmux("VR_COM2=" + line.Path() + " " + VrBinary(), dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    line.Start();
    // Well into the flood: far more than the line and the receive queue hold.
    ASSERT_TRUE(line.WaitWritten(1 << 20, 60000)) << f.what << ": only " << line.Written();

    const auto asked = Clock::now();
    tmux.Keys("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("Command Menu", 10000)) << f.what << "\n" << tmux.Screen();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    // The goal is well under 0.3 s; the bound leaves room for a loaded machine and tmux.
    EXPECT_LT(ms.count(), 2000) << f.what;
    std::printf("[ %s: command menu after %lld ms ]\n", f.what, static_cast<long long>(ms.count()));
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("Command Menu")) << f.what << "\n" << tmux.Screen();

    tmux.Keys("M-h");
    ASSERT_TRUE(tmux.WaitFor("Disconnecting the session...")) << f.what << "\n" << tmux.Screen();
    ASSERT_TRUE(tmux.WaitGone("Disconnecting the session...", 20000)) << f.what << "\n" << tmux.Screen();

    line.Stop();
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 20000)) << f.what << "\n" << tmux.Screen();
}

}  // namespace

TEST(Flood, BellsKeepTheKeyboard)
{
    KeyboardServedDuringFlood({"BEL flood", "\a", EMULATION_ANSI, 5, true});
}

TEST(Flood, EnquiriesOnVt100KeepTheKeyboard)
{
    KeyboardServedDuringFlood({"ENQ flood", "\x05", EMULATION_VT100, 5, true});
}

TEST(Flood, UnreadCursorReportsKeepTheKeyboard)
{
    KeyboardServedDuringFlood({"unread ESC [ 6 n at Pacing 0", "\x1b[6n", EMULATION_ANSI, 0, false});
}
