// XMODEM-1K and YMODEM throughput beside lrzsz on the same link: the sender's pty and the
// receiver's pty joined by a relay, unthrottled and at 11,520 bytes/s (115200 bit/s).
// Our engine runs as a process on a pty exactly where sx/rx or sb/rb would, the way the program
// runs it: COM1 opened on the pty's slave, the port reader and the receive queue in the path.
// Prints the min and median time until the receiver is done, the ratio lrzsz / ours of the
// medians (above 1: we are faster) and the load average.
//   bench_xymodem_bench [MB for the unthrottled runs, default 4] [bytes for the throttled runs]
//                       [rounds, default 3]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/transfer/relay.h"
#include "load_average.h"
#include "our_port.h"
#include "raw_pty.h"
#include "config/config_record.h"
#include "port/comm_port.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {
using Clock = std::chrono::steady_clock;

// One end of a transfer: an lrzsz command line, or our engine with a protocol code.
struct End {
    std::vector<std::string> lrzsz;   // empty: ours
    int type;
    bool sending;
};

pid_t Start(const End &e, int fd, const std::string &slavePath, const std::string &cwd, const std::string &file)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    setsid();
    if (chdir(cwd.c_str()) != 0)
        _exit(126);
    if (!e.lrzsz.empty()) {
        dup2(fd, 0);
        dup2(fd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char *> args;
        for (const std::string &a : e.lrzsz)
            args.push_back(const_cast<char *>(a.c_str()));
        // rb takes its names from the sender; sx, sb and rx are given one.
        if (e.lrzsz[0] != "rb")
            args.push_back(const_cast<char *>(file.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    OpenCom1On(slavePath);
    std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", cwd.c_str());
    std::string path = cwd + "/" + file;
    int r = XferRecoveryPoint(e.sending ? EngineSend : EngineReceive, e.type, path.c_str());
    _exit(r);
}

double Run(const End &sender, const End &receiver, const std::string &base, const std::string &bytes, long rate,
           bool padded, bool &ok)
{
    std::string src = base + "/src", dst = base + "/dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    std::ofstream(src + "/f.bin", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    unlink((dst + "/f.bin").c_str());
    Pty a, b;
    RelayFaults clean;
    clean.bytesPerSecond = rate;
    LineRelay relay(a.master, b.master, clean, clean);
    auto start = Clock::now();
    pid_t rx = Start(receiver, b.slave, b.SlavePath(), dst, "f.bin");
    pid_t tx = Start(sender, a.slave, a.SlavePath(), src, "f.bin");
    int st = 0;
    waitpid(rx, &st, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A sender still waiting for an answer the receiver's exit swallowed is not timed.
    for (int i = 0; i < 100 && waitpid(tx, nullptr, WNOHANG) == 0; ++i)
        usleep(20000);
    kill(tx, SIGKILL);
    waitpid(tx, nullptr, 0);
    relay.Stop();
    std::ifstream f(dst + "/f.bin", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), {});
    ok = WIFEXITED(st) && WEXITSTATUS(st) == 0 &&
         (padded ? got.size() >= bytes.size() && got.compare(0, bytes.size(), bytes) == 0 : got == bytes);
    return seconds;
}

std::string Random(size_t n)
{
    std::mt19937 rng(1);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(rng());
    return s;
}
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    long mb = argc > 1 ? std::atol(argv[1]) : 4;
    long slowBytes = argc > 2 ? std::atol(argv[2]) : 65536;
    int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    char tmpl[] = "/tmp/vr-xybench-XXXXXX";
    std::string base = mkdtemp(tmpl);

    struct Proto {
        const char *name;
        End lrzszSend, lrzszReceive, oursSend, oursReceive;
        bool padded;
    };
    const Proto protos[] = {
        {"XMODEM-1K", {{"sx", "-q", "-k"}, 0, true}, {{"rx", "-q", "-c"}, 0, false},
         {{}, XFER_XMODEM_1K, true}, {{}, XFER_XMODEM_1K, false}, true},
        {"YMODEM", {{"sb", "-q"}, 0, true}, {{"rb", "-q"}, 0, false},
         {{}, XFER_YMODEM, true}, {{}, XFER_YMODEM, false}, false},
    };
    for (long rate : {0L, 11520L}) {
        std::string data = Random(rate ? size_t(slowBytes) : size_t(mb) * 1024 * 1024);
        const int reps = rate ? std::max(1, rounds / 2) : rounds;
        if (rate)
            std::printf("\nThrough a relay throttled to %ld bytes/s, %zu bytes; %d rounds\n", rate, data.size(), reps);
        else
            std::printf("Through an unthrottled relay, %zu bytes; %d rounds; load average %s\n", data.size(), reps,
                        LoadAverage().c_str());
        std::printf("%-10s %-16s %9s %9s %9s %6s %4s\n", "protocol", "run", "min s", "median s", "KB/s med",
                    "ratio", "ok");
        for (const Proto &p : protos) {
            struct Row { const char *name; const End &s, &r; std::vector<double> times; bool ok; };
            Row rows[] = {{"lrzsz -> lrzsz", p.lrzszSend, p.lrzszReceive, {}, true},
                          {"ours -> lrzsz", p.oursSend, p.lrzszReceive, {}, true},
                          {"lrzsz -> ours", p.lrzszSend, p.oursReceive, {}, true}};
            // The machine is shared: runs are interleaved.
            for (int rep = 0; rep < reps; ++rep)
                for (Row &r : rows) {
                    bool ok;
                    r.times.push_back(Run(r.s, r.r, base, data, rate, p.padded, ok));
                    r.ok = r.ok && ok;
                }
            auto median = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
            };
            for (Row &r : rows) {
                const double med = median(r.times);
                std::printf("%-10s %-16s %9.2f %9.2f %9.1f %6.2f %4s\n", p.name, r.name,
                            *std::min_element(r.times.begin(), r.times.end()), med,
                            double(data.size()) / 1024 / med, median(rows[0].times) / med, r.ok ? "yes" : "NO");
            }
            std::fflush(stdout);
        }
    }
    std::string cmd = "rm -rf '" + base + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
