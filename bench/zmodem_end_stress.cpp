// Stress loop for the end of a ZMODEM batch, run by hand: lrzsz's sz sends small batches to
// our receiver through the program's own link (COM1 on a pty's device side, port reader and
// receive queue in the path). Each batch must end within a second of the sender's last byte.
//   bench_zmodem_end_stress [batches, default 100] [files per batch, default 2]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config_record.h"
#include "port/comm_port.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {
using Clock = std::chrono::steady_clock;

// Bytes follow (i × 131 + seed × 7) >> 3, so files with different seeds differ in content as well
// as in length.
void WriteFile(const std::string &path, size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed * 7) >> 3);
    std::ofstream(path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
}
}

int main(int argc, char **argv)
{
    // sz writes to the pty; with SIGPIPE ignored, a write to a closed peer fails with an error
    // instead of killing the bench.
    signal(SIGPIPE, SIG_IGN);
    int batches = argc > 1 ? std::atoi(argv[1]) : 100;
    int files = argc > 2 ? std::atoi(argv[2]) : 2;
    char tmpl[] = "/tmp/vr-zstress-XXXXXX";
    std::string base = mkdtemp(tmpl);
    std::string src = base + "/src", dst = base + "/dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    // sz gets bare names; the child changes into src before exec, so the names resolve there.
    std::vector<std::string> args = {"sz", "-q"};
    for (int f = 0; f < files; ++f) {
        std::string name = "f" + std::to_string(f) + ".bin";
        // File f is 3000 + 1000 × f bytes: with the default two files, 3000 and 4000.
        WriteFile(src + "/" + name, 3000 + 1000 * size_t(f), unsigned(f));
        args.push_back(name);
    }

    // sz talks on the master and our COM1 uses the slave path from VR_COM1; raw mode keeps the
    // line discipline from altering the ZMODEM bytes.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    setenv("VR_COM1", ptsname(master), 1);
    Config.Port = 1;
    Config.Speed = 115200;
    Config.DataBits = 8;
    Config.StopBits = 1;
    Config.IgnoreCarrier = 1;
    std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", dst.c_str());
    OpenPort(1, 115200, 0, 8, 1);
    StartPortReader();

    int slow = 0, failed = 0;
    double worst = 0;
    for (int b = 0; b < batches; ++b) {
        // Removes files left by the previous batch; the bench stops with 2 if that fails.
        std::string cmd = "rm -f '" + dst + "'/*";
        if (std::system(cmd.c_str()) != 0)
            return 2;
        // Child: new session, master as stdin and stdout, stderr to /dev/null; exits 126 or 127
        // from a failed chdir or exec count as failures through the waiter's status check.
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            dup2(master, 0);
            dup2(master, 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (chdir(src.c_str()) != 0)
                _exit(126);
            std::vector<char *> av;
            for (std::string &a : args)
                av.push_back(a.data());
            av.push_back(nullptr);
            execvp(av[0], av.data());
            _exit(127);
        }
        // The waiter records when sz exits while this thread runs the receive.
        std::atomic<long long> senderEnd{0};
        std::thread waiter([&] {
            int st = 0;
            waitpid(pid, &st, 0);
            senderEnd = Clock::now().time_since_epoch().count();
            if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
                ++failed;
        });
        int r = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        long long ourEnd = Clock::now().time_since_epoch().count();
        waiter.join();
        // Clamped at zero, since our receiver may finish before the waiter sees sz exit; more than
        // 1 s late counts as slow.
        double late = std::max(0.0, double(ourEnd - senderEnd.load()) / 1e9);
        worst = std::max(worst, late);
        if (r != 0)
            ++failed;
        if (late > 1.0) {
            ++slow;
            std::printf("batch %d ended %.1f s after the sender\n", b + 1, late);
            std::fflush(stdout);
        }
    }
    StopPortReader();
    ClosePort();
    close(master);
    std::printf("%d batches: %d ended more than 1 s after the sender (worst %.2f s), %d failed\n", batches, slow,
                worst, failed);
    std::string cmd = "rm -rf '" + base + "'";
    // Exit 0 only when the temporary tree is removed and no batch was slow or failed.
    return std::system(cmd.c_str()) == 0 && slow == 0 && failed == 0 ? 0 : 1;
}
