// ZMODEM against lrzsz the way the program runs: our engine through CommPort (the port reader
// and the receive queue in the path), on a pty's device side as a serial line would be. Each
// row runs lrzsz and ours on the same line: a direct pty pair (the peer on the master), or
// sender -> pty A -> relay -> pty B -> receiver with both programs on slave ends, unthrottled
// and at 115200 bit/s (11,520 bytes/s).
// Runs alternate lrzsz and ours; min and median of the rounds; ratio = lrzsz time / our time.
// The clock stops when the sender has finished: it has had the receiver's ZFIN, so the file is
// complete and closed. (rz then waits up to 30 s for an "OO" that sz's own flush on exit can
// take back in the pty; that artefact of the peer is left out. bench_zmodem_end_stress checks
// that our receiver ends within a second of the sender.)
//   bench_zmodem_bench [MB unthrottled, default 32] [KB at 115200, default 128] [rounds, default 5]
//                      [only the rows whose name holds this text]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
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

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Cpu(const rusage &r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU of this process: our engine and port reader (the relay runs in a process of its own).
double OwnCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return Cpu(r);
}

// The relay in a child process, so that its CPU is counted for neither side. Forked before our
// port reader starts.
struct RelayProcess {
    pid_t pid;
    RelayProcess(int a, int b, const RelayFaults &f)
    {
        pid = fork();
        if (pid == 0) {
            LineRelay relay(a, b, f, f);
            for (;;)
                pause();
        }
    }
    ~RelayProcess()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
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

// Waits for a peer on a thread of its own: its end time and status.
struct PeerWait {
    pid_t pid;
    Clock::time_point end;
    int status = -1;
    double cpu = 0;
    std::atomic<bool> done{false};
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
            done = true;
        });
    }
    void Join() { thread.join(); }
    // For rz once the sender has finished: a second to end, then it is stopped (it would wait
    // 30 s for an "OO" that sz's flush on exit took back).
    void JoinAfterSender()
    {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done)
            kill(pid, SIGTERM);
        thread.join();
    }
};

std::string Folder(const std::string &base, const std::string &name)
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

void OpenOurPort(const Pty &pty)
{
    OpenCom1On(pty.SlavePath());
}

void CloseOurPort()
{
    StopPortReader();
    ClosePort();
}

enum Side { LRZSZ, OURS };
enum Direction { RECEIVE, SEND };

struct Result {
    double seconds = 0;
    double cpu = 0;  // the receiver's for a receive, the sender's for a send
    bool ok = false;
};

// One transfer of the file: lrzsz to lrzsz, or ours at the receiving or sending end.
// The line: a direct pty pair, or two pty pairs joined by the relay (rate 0: unthrottled).
enum Path { DIRECT, RELAY };

// One transfer of the file: lrzsz to lrzsz, or ours at the receiving or sending end.
// Direct: the receiver of a receive row is on the slave (ours there as on a serial device),
// the sender of a send row likewise (ours); the peer on the master. Relay: both on slaves.
Result Run(Side side, Direction dir, Path path, const std::string &base, const std::string &file, long rate)
{
    std::string src = base + "/src", dst = Folder(base, "dst");
    unlink((dst + "/" + file).c_str());
    RelayFaults line;
    line.bytesPerSecond = rate;
    Pty a, b;
    int senderFd, receiverFd;
    const Pty *ourPty;
    std::unique_ptr<RelayProcess> relay;
    if (path == RELAY) {
        relay.reset(new RelayProcess(a.master, b.master, line));
        senderFd = a.slave;
        receiverFd = b.slave;
        ourPty = dir == RECEIVE ? &b : &a;
    } else {
        senderFd = dir == RECEIVE ? a.master : a.slave;
        receiverFd = dir == RECEIVE ? a.slave : a.master;
        ourPty = &a;
    }
    if (side == OURS)
        OpenOurPort(*ourPty);
    Result res;
    double cpu0 = OwnCpu();
    auto start = Clock::now();
    if (side == LRZSZ) {
        PeerWait rz(Spawn({"rz", "-q", "-y"}, receiverFd, dst));
        PeerWait sz(Spawn({"sz", "-q", file}, senderFd, src));
        sz.Join();
        rz.JoinAfterSender();
        res.seconds = Seconds(start, sz.end);
        res.cpu = dir == RECEIVE ? rz.cpu : sz.cpu;
        res.ok = sz.status == 0;
    } else if (dir == RECEIVE) {
        std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", dst.c_str());
        PeerWait sz(Spawn({"sz", "-q", file}, senderFd, src));
        int r = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        res.cpu = OwnCpu() - cpu0;
        sz.Join();
        res.seconds = Seconds(start, sz.end);
        res.ok = r == 0 && sz.status == 0;
    } else {
        PeerWait rz(Spawn({"rz", "-q", "-y"}, receiverFd, dst));
        std::string list = "\"" + src + "/" + file + "\" ";
        int r = XferRecoveryPoint(EngineSend, XFER_ZMODEM, list.c_str());
        auto end = Clock::now();
        res.cpu = OwnCpu() - cpu0;
        rz.Join();
        res.seconds = Seconds(start, end);
        res.ok = r == 0 && rz.status == 0;
    }
    if (side == OURS)
        CloseOurPort();
    relay.reset();
    res.ok = res.ok && SameFile(src + "/" + file, dst + "/" + file);
    return res;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Alternates lrzsz and ours for the rounds and prints one row.
const char *rowFilter = "";

bool Row(const char *name, Direction dir, Path path, const std::string &base, const std::string &file, long rate,
         int rounds)
{
    if (!std::strstr(name, rowFilter))
        return true;
    std::vector<double> theirs, ours, theirCpu, ourCpu;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        Result a = Run(LRZSZ, dir, path, base, file, rate);
        Result b = Run(OURS, dir, path, base, file, rate);
        ok = ok && a.ok && b.ok;
        theirs.push_back(a.seconds);
        ours.push_back(b.seconds);
        theirCpu.push_back(a.cpu);
        ourCpu.push_back(b.cpu);
    }
    double tMin = *std::min_element(theirs.begin(), theirs.end()), oMin = *std::min_element(ours.begin(), ours.end());
    double tMed = Median(theirs), oMed = Median(ours);
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %4s\n", name, tMin, tMed, oMin, oMed, tMin / oMin,
                tMed / oMed, Median(theirCpu) / std::max(Median(ourCpu), 1e-3), ok ? "yes" : "NO");
    std::fflush(stdout);
    return ok;
}
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    long mb = argc > 1 ? std::atol(argv[1]) : 32;
    long slowKb = argc > 2 ? std::atol(argv[2]) : 128;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    rowFilter = argc > 4 ? argv[4] : "";
    char tmpl[] = "/tmp/vr-zbench-XXXXXX";
    std::string base = mkdtemp(tmpl);
    std::string src = Folder(base, "src");
    WriteFile(src + "/big.bin", Random(size_t(mb) * 1024 * 1024, 1));
    WriteFile(src + "/slow.bin", Random(size_t(slowKb) * 1024, 2));

    std::printf("ZMODEM, ours through CommPort vs lrzsz on the same line (pty: one pty pair; relay: sender -> pty -> "
                "relay -> pty -> receiver), %d rounds alternating; load average %s\n", rounds, LoadAverage().c_str());
    std::printf("%-28s %9s %9s %9s %9s %9s %9s %9s %4s\n", "run", "lrzsz min", "lrzsz med", "ours min", "ours med",
                "ratio min", "ratio med", "CPU ratio", "ok");
    bool ok = true;
    ResetReceiveQueueHighWater();
    std::string fast = std::to_string(mb) + " MB";
    ok &= Row(("sz -> ours, " + fast + " pty").c_str(), RECEIVE, DIRECT, base, "big.bin", 0, rounds);
    ok &= Row(("ours -> rz, " + fast + " pty").c_str(), SEND, DIRECT, base, "big.bin", 0, rounds);
    ok &= Row(("sz -> ours, " + fast + " relay").c_str(), RECEIVE, RELAY, base, "big.bin", 0, rounds);
    ok &= Row(("ours -> rz, " + fast + " relay").c_str(), SEND, RELAY, base, "big.bin", 0, rounds);
    int slowRounds = std::max(1, rounds / 2);
    std::string slow = std::to_string(slowKb) + " KB @115200";
    ok &= Row(("sz -> ours, " + slow).c_str(), RECEIVE, RELAY, base, "slow.bin", 11520, slowRounds);
    ok &= Row(("ours -> rz, " + slow).c_str(), SEND, RELAY, base, "slow.bin", 11520, slowRounds);
    std::printf("seconds until the sender has finished; ratio = lrzsz / ours (>= 1.0: ours at least as fast);\n"
                "CPU ratio = median CPU of rz (receive rows) or sz (send rows) / ours (engine and port reader);\n"
                "receive queue high-water mark %ld of %ld bytes\n",
                ReceiveQueueHighWater(), ReceiveQueueCapacity());
    std::string cmd = "rm -rf '" + base + "'";
    return std::system(cmd.c_str()) == 0 && ok ? 0 : 1;
}
