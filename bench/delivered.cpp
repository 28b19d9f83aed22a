// What a user gets from a fast stream: the real vr2os2, minicom and cat (the floor) each in an
// 80 x 25 tmux pane, their serial device the slave side of a pty, the same stream written to the
// master side; the clock stops when the marker at the stream's end shows in the pane. Figures:
// wall time, CPU time, bytes and write calls to the terminal, peak resident memory. Rounds
// alternate which program goes first; min and median of the rounds, and vr2os2 / minicom ratios.
//
// Usage: bench_delivered [rounds] [megabytes]       (defaults 5 and 32)
// VR_BENCH_STREAMS=ansi or plain runs one stream only; VR_BENCH_SCREENS=dir keeps each program's
// last screen there (to compare what the panes show).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bbs_stream.h"
#include "terminal_peers.h"

namespace {

using namespace peers;
using Clock = std::chrono::steady_clock;

const std::string Marker = "VRBENCH-END-OF-STREAM";

struct Sample {
    double wall = 0, cpu = 0, bytes = 0, writes = 0, peakRssMb = 0;
    bool ok = false;
};

Sample RunOnce(Peer peer, const std::string &stream, const std::string &dir, const std::string &label)
{
    Sample s;
    PtyLine line;
    if (!line.Ok()) return s;
    PeerPane pane(peer, VR_BINARY, line, dir);
    if (!pane.Ready(peer)) {
        std::fprintf(stderr, "%s did not start:\n%s\n", PeerName(peer), pane.Screen().c_str());
        return s;
    }
    ProcFigures before = ReadFigures(pane.Pid());
    auto start = Clock::now();
    line.Send(stream);
    // Everything is written but for what the pty holds: from here the pane is looked at.
    bool seen = false;
    while (!seen && Clock::now() - start < std::chrono::minutes(5)) {
        seen = pane.Screen().find(Marker) != std::string::npos;
        if (!seen) SleepMs(5);
    }
    auto end = Clock::now();
    ProcFigures after = ReadFigures(pane.Pid());
    if (!seen || !after.ok) {
        std::fprintf(stderr, "%s: the marker never showed\n", PeerName(peer));
        return s;
    }
    if (const char *keep = std::getenv("VR_BENCH_SCREENS")) {
        SleepMs(300);
        std::ofstream(std::string(keep) + "/" + PeerName(peer) + "-" + label + ".txt") << pane.Screen();
    }
    s.wall = std::chrono::duration<double>(end - start).count();
    s.cpu = double(after.cpuTicks - before.cpuTicks) / double(sysconf(_SC_CLK_TCK));
    s.bytes = double(after.bytesWritten - before.bytesWritten);
    s.writes = double(after.writeCalls - before.writeCalls);
    s.peakRssMb = double(after.peakRssKb) / 1024.0;
    s.ok = true;
    return s;
}

struct Series {
    std::vector<double> wall, cpu, bytes, writes, rss;
    void Add(const Sample &s) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
        bytes.push_back(s.bytes / 1e6);
        writes.push_back(s.writes);
        rss.push_back(s.peakRssMb);
    }
};

void PrintRow(const char *what, const std::vector<double> Series::*field, std::map<Peer, Series> &all,
              const char *fmt)
{
    std::printf("%-22s", what);
    for (Peer p : {PEER_VR, PEER_MINICOM, PEER_CAT}) {
        const std::vector<double> &v = all[p].*field;
        char a[32], b[32];
        std::snprintf(a, sizeof a, fmt, Min(v));
        std::snprintf(b, sizeof b, fmt, Median(v));
        std::printf("%9s %9s", a, b);
    }
    double vr = Median(all[PEER_VR].*field), mc = Median(all[PEER_MINICOM].*field);
    double vrMin = Min(all[PEER_VR].*field), mcMin = Min(all[PEER_MINICOM].*field);
    std::printf("   %6.2f %6.2f\n", mc > 0 ? vr / mc : 0.0, mcMin > 0 ? vrMin / mcMin : 0.0);
}

void RunStream(const char *label, const std::string &stream, int rounds, const std::string &vrDir,
               const std::string &mcDir, const std::string &catDir)
{
    std::map<Peer, Series> all;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Peer> order = round % 2 ? std::vector<Peer>{PEER_MINICOM, PEER_VR, PEER_CAT}
                                            : std::vector<Peer>{PEER_VR, PEER_MINICOM, PEER_CAT};
        for (Peer p : order) {
            const std::string &dir = p == PEER_VR ? vrDir : p == PEER_MINICOM ? mcDir : catDir;
            Sample s = RunOnce(p, stream, dir, label);
            if (!s.ok) continue;
            all[p].Add(s);
            std::fprintf(stderr, "  %s round %d %-8s wall %6.2f s cpu %6.2f s written %7.1f MB in %8.0f writes, peak %5.1f MB\n",
                         label, round + 1, PeerName(p), s.wall, s.cpu, s.bytes / 1e6, s.writes, s.peakRssMb);
        }
    }
    std::printf("\n%s stream, %.1f MB, %d rounds       vr2os2 (min, median)  minicom (min, median)  "
                "cat (min, median)   vr/minicom (median, min)\n",
                label, double(stream.size()) / 1e6, rounds);
    PrintRow("wall time (s)", &Series::wall, all, "%.2f");
    PrintRow("CPU time (s)", &Series::cpu, all, "%.2f");
    PrintRow("written to tty (MB)", &Series::bytes, all, "%.2f");
    PrintRow("write calls", &Series::writes, all, "%.0f");
    PrintRow("peak RSS (MB)", &Series::rss, all, "%.1f");
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    double megabytes = argc > 2 ? std::atof(argv[2]) : 32;
    const char *only = std::getenv("VR_BENCH_STREAMS");
    if (Run("command -v tmux") != 0 || Run("command -v minicom") != 0) {
        std::fprintf(stderr, "tmux and minicom are needed (scripts/setup.sh installs them)\n");
        return 1;
    }
    std::string vrDir = ScratchDir("vrdeliv"), mcDir = ScratchDir("vrdeliv"), catDir = ScratchDir("vrdeliv");
    size_t bytes = size_t(megabytes * 1e6);
    std::string tail = "\x1b[0m\r\n" + Marker + "\r\n";
    if (!only || std::strcmp(only, "ansi") == 0)
        RunStream("ANSI", bbs::MakeStream(bytes) + tail, rounds, vrDir, mcDir, catDir);
    if (!only || std::strcmp(only, "plain") == 0)
        RunStream("plain", bbs::MakePlainText(bytes) + tail, rounds, vrDir, mcDir, catDir);
    for (const std::string &d : {vrDir, mcDir, catDir}) std::filesystem::remove_all(d);
    return 0;
}
