// ZMODEM throughput against lrzsz over one pty pair (sz->rz, sz->ours, ours->rz), and line
// efficiency through a relay throttled to 11,520 bytes/s. Prints a table; not a Google
// Benchmark suite because the peers are whole programs.
//   bench_zmodem_bench [MB for the fast runs, default 50] [bytes for the throttled runs]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/transfer/relay.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"
#include "config/config_record.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Cpu(const rusage &r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double ThreadCpu()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return Cpu(r);
}

struct Pty {
    int master = -1, slave = -1;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master);
        unlockpt(master);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        for (int fd : {master, slave}) {
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

pid_t Spawn(const std::vector<std::string> &argv, int fd, const std::string &cwd)
{
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(fd, 0);
        dup2(fd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for a peer on a thread of its own: its end time and CPU.
struct PeerWait {
    pid_t pid;
    Clock::time_point end;
    double cpu = 0;
    int status = -1;
    std::thread thread;
    explicit PeerWait(pid_t p) : pid(p)
    {
        thread = std::thread([this] {
            int st = 0;
            rusage r{};
            wait4(pid, &st, 0, &r);
            end = Clock::now();
            cpu = Cpu(r);
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        });
    }
    void Join() { thread.join(); }
};

std::string Folder(const std::string &base, const char *name)
{
    std::string p = base + "/" + name;
    mkdir(p.c_str(), 0700);
    return p;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool SameFile(const std::string &a, const std::string &b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(fa)), {}), y((std::istreambuf_iterator<char>(fb)), {});
    return x == y;
}

std::string Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(rng());
    return s;
}

std::string Text(size_t n)
{
    static const char *words[] = {"the", "modem", "answered", "at", "2400", "baud", "and", "then",
                                  "carrier", "dropped", "during", "download", "of", "file", "list"};
    std::mt19937 rng(3);
    std::string s;
    int col = 0;
    while (s.size() < n) {
        std::string w = words[rng() % 15];
        if (col + int(w.size()) > 70) {
            s += "\r\n";
            col = 0;
        }
        s += w + " ";
        col += int(w.size()) + 1;
    }
    s.resize(n);
    return s;
}

struct Result {
    double seconds;
    double ourCpu;      // our engine's thread
    double peerCpu;     // the lrzsz program(s)
    double szCpu, rzCpu;
    bool ok;
};

// One transfer. kind: 0 sz->rz, 1 sz->ours, 2 ours->rz. rate 0: direct pty pair.
Result Run(int kind, const std::string &base, const std::string &file, const std::string &bytes, long rate)
{
    std::string src = Folder(base, "src"), dst = Folder(base, ("dst" + std::to_string(kind) + std::to_string(rate)).c_str());
    WriteFile(src + "/" + file, bytes);
    unlink((dst + "/" + file).c_str());
    Result res{0, 0, 0, 0, 0, false};
    RelayFaults clean;
    clean.bytesPerSecond = rate;

    if (kind == 0) {
        Pty a, b;
        int rzFd = rate ? b.slave : a.master;
        LineRelay *relay = rate ? new LineRelay(a.master, b.master, clean, clean) : nullptr;
        auto start = Clock::now();
        PeerWait rz(Spawn({"rz", "-q", "-y"}, rzFd, dst));
        PeerWait sz(Spawn({"sz", "-q", file}, a.slave, src));
        sz.Join();
        rz.Join();
        delete relay;
        res.seconds = Seconds(start, sz.end);
        res.peerCpu = sz.cpu + rz.cpu;
        res.szCpu = sz.cpu;
        res.rzCpu = rz.cpu;
        res.ok = sz.status == 0 && rz.status == 0;
    } else {
        Pty a;
        int sv[2] = {-1, -1};
        int ourFd = a.master;
        LineRelay *relay = nullptr;
        if (rate) {
            socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
            relay = new LineRelay(a.master, sv[0], clean, clean);
            ourFd = sv[1];
        }
        FdLine line(ourFd);
        XferAttachLine(&line);
        std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", dst.c_str());
        auto start = Clock::now();
        if (kind == 1) {
            PeerWait sz(Spawn({"sz", "-q", file}, a.slave, src));
            double c0 = ThreadCpu();
            int r = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
            res.ourCpu = ThreadCpu() - c0;
            sz.Join();
            res.seconds = Seconds(start, sz.end);
            res.peerCpu = sz.cpu;
            res.ok = r == 0 && sz.status == 0;
        } else {
            PeerWait rz(Spawn({"rz", "-q", "-y"}, a.slave, dst));
            std::string list = "\"" + src + "/" + file + "\" ";
            double c0 = ThreadCpu();
            int r = XferRecoveryPoint(EngineSend, XFER_ZMODEM, list.c_str());
            res.ourCpu = ThreadCpu() - c0;
            auto end = Clock::now();
            rz.Join();
            res.seconds = Seconds(start, end);
            res.peerCpu = rz.cpu;
            res.ok = r == 0 && rz.status == 0;
        }
        XferAttachLine(nullptr);
        delete relay;
        if (sv[0] >= 0) {
            close(sv[0]);
            close(sv[1]);
        }
    }
    res.ok = res.ok && SameFile(src + "/" + file, dst + "/" + file);
    return res;
}
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    long mb = argc > 1 ? std::atol(argv[1]) : 50;
    long slowBytes = argc > 2 ? std::atol(argv[2]) : 115200;
    char tmpl[] = "/tmp/vr-zbench-XXXXXX";
    std::string base = mkdtemp(tmpl);
    std::string big = Random(size_t(mb) * 1024 * 1024, 1);
    double size = double(big.size()) / (1024 * 1024);

    std::printf("ZMODEM over one pty pair, %ld MB random file, best of three\n", mb);
    std::printf("%-18s %8s %10s %12s %12s %4s\n", "run", "MB/s", "seconds", "our CPU s/MB", "lrzsz s/MB", "ok");
    // The machine is shared: each run is made three times, interleaved, and the fastest kept.
    Result best[3];
    for (int rep = 0; rep < 3; ++rep) {
        for (int kind = 0; kind < 3; ++kind) {
            Result r = Run(kind, base, "big.bin", big, 0);
            if (rep == 0 || r.seconds < best[kind].seconds)
                best[kind] = r;
        }
    }
    Result base0 = best[0], rx = best[1], tx = best[2];
    auto row = [&](const char *name, const Result &r) {
        std::printf("%-18s %8.1f %10.2f %12.4f %12.4f %4s\n", name, size / r.seconds, r.seconds, r.ourCpu / size,
                    r.peerCpu / size, r.ok ? "yes" : "NO");
    };
    row("sz -> rz", base0);
    row("sz -> ours", rx);
    row("ours -> rz", tx);
    std::printf("lrzsz alone: sz %.4f CPU s/MB, rz %.4f CPU s/MB\n", base0.szCpu / size, base0.rzCpu / size);
    std::printf("ratios to lrzsz: speed sz->ours / sz->rz %.2f, ours->rz / sz->rz %.2f; "
                "CPU per MB our receiver / rz %.2f, our sender / sz %.2f\n\n",
                base0.seconds / rx.seconds, base0.seconds / tx.seconds, rx.ourCpu / base0.rzCpu,
                tx.ourCpu / base0.szCpu);

    const long rate = 11520;
    std::printf("Through a relay throttled to %ld bytes/s, %ld-byte files: efficiency = file bytes / time / line rate\n",
                rate, slowBytes);
    std::printf("%-18s %-7s %10s %11s %4s\n", "run", "data", "seconds", "efficiency", "ok");
    struct Slow { int kind; const char *name; };
    for (Slow s : {Slow{2, "ours -> rz"}, Slow{1, "sz -> ours"}, Slow{0, "sz -> rz"}}) {
        for (int text = 0; text < 2; ++text) {
            std::string data = text ? Text(size_t(slowBytes)) : Random(size_t(slowBytes), 2);
            Result r = Run(s.kind, base, text ? "slow.txt" : "slow.bin", data, rate);
            std::printf("%-18s %-7s %10.2f %10.1f%% %4s\n", s.name, text ? "text" : "random", r.seconds,
                        100.0 * double(slowBytes) / r.seconds / double(rate), r.ok ? "yes" : "NO");
            std::fflush(stdout);
        }
    }
    std::string cmd = "rm -rf '" + base + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
