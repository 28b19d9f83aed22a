// What a user gets from a fast stream: the real vr2os2, picocom, minicom and cat (the floor) each
// in an 80 x 25 tmux pane, their serial device the slave side of a pty, the same stream written to
// the master side; the clock stops when the marker at the stream's end shows in the pane. Figures:
// wall time, CPU time, bytes and write calls to the terminal, peak resident memory. Rounds
// rotate which program goes first; min and median of the rounds, the ratios of vr2os2 to each
// other program, and the load average before and after (the machine's other work shows there).
// Streams: bulletin-board ANSI, many short lines (where the cost of a scrolled line shows), and
// plain text.
//
// Usage: bench_delivered [rounds] [megabytes]       (defaults 5 and 32)
//        bench_delivered memory [MB ...]            (peak RSS of vr2os2; default 8 32 128)
// VR_BENCH_STREAMS=ansi,short,plain picks streams; VR_BENCH_PEERS=picocom,minicom,cat picks the
// programs beside vr2os2; VR_BENCH_SCREENS=dir keeps each program's last screen there.
#include <algorithm>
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

// The programs of this run: all four unless VR_BENCH_PEERS names some ("vr2os2,picocom").
std::vector<Peer> ChosenPeers()
{
    std::vector<Peer> all = {PEER_VR, PEER_PICOCOM, PEER_MINICOM, PEER_CAT}, chosen;
    const char *only = std::getenv("VR_BENCH_PEERS");
    for (Peer p : all)
        if (!only || p == PEER_VR || std::strstr(only, PeerName(p)))
            chosen.push_back(p);
    return chosen;
}

void PrintRow(const char *what, const std::vector<double> Series::*field, std::map<Peer, Series> &all,
              const std::vector<Peer> &peers, const char *fmt)
{
    std::printf("%-20s", what);
    for (Peer p : peers) {
        const std::vector<double> &v = all[p].*field;
        char a[32], b[32];
        std::snprintf(a, sizeof a, fmt, Min(v));
        std::snprintf(b, sizeof b, fmt, Median(v));
        std::printf(" %8s %8s", a, b);
    }
    std::printf("  ");
    const double vr = Median(all[PEER_VR].*field), vrMin = Min(all[PEER_VR].*field);
    for (Peer p : peers) {
        if (p == PEER_VR) continue;
        const double m = Median(all[p].*field), mn = Min(all[p].*field);
        std::printf(" %6.2f %6.2f", m > 0 ? vr / m : 0.0, mn > 0 ? vrMin / mn : 0.0);
    }
    std::printf("\n");
}

void RunStream(const char *label, const std::string &stream, int rounds, const std::string &dir)
{
    const std::vector<Peer> peers = ChosenPeers();
    std::map<Peer, Series> all;
    const std::string loadBefore = LoadAverage();
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with another program, so none always runs first.
        std::vector<Peer> order = peers;
        std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
        for (Peer p : order) {
            Sample s = RunOnce(p, stream, dir, label);
            if (!s.ok) continue;
            all[p].Add(s);
            std::fprintf(stderr, "  %s round %d %-8s wall %6.2f s cpu %6.2f s written %7.1f MB in %8.0f writes, peak %5.1f MB\n",
                         label, round + 1, PeerName(p), s.wall, s.cpu, s.bytes / 1e6, s.writes, s.peakRssMb);
        }
    }
    const double mb = double(stream.size()) / 1e6;
    std::printf("\n%s stream, %.1f MB, %d rounds; load average %s before, %s after\n", label, mb, rounds,
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-20s", "(min, median)");
    for (Peer p : peers)
        std::printf(" %17s", PeerName(p));
    std::printf("  ");
    for (Peer p : peers)
        if (p != PEER_VR)
            std::printf("  vr/%-8s", PeerName(p));
    std::printf(" (median, min)\n");
    PrintRow("wall time (s)", &Series::wall, all, peers, "%.2f");
    PrintRow("CPU time (s)", &Series::cpu, all, peers, "%.2f");
    PrintRow("written to tty (MB)", &Series::bytes, all, peers, "%.2f");
    PrintRow("write calls", &Series::writes, all, peers, "%.0f");
    PrintRow("peak RSS (MB)", &Series::rss, all, peers, "%.1f");
    std::printf("%-20s %8.3f %8.3f\n", "vr2os2 CPU s per MB", Min(all[PEER_VR].cpu) / mb, Median(all[PEER_VR].cpu) / mb);
}

// Peak resident memory of vr2os2 (default scroll-back) after streams of growing size.
void RunMemory(const std::vector<double> &sizes, const std::string &dir)
{
    std::printf("\nmemory after a stream (plain text), load average %s\n", LoadAverage().c_str());
    std::printf("%-12s %12s %12s %12s\n", "stream (MB)", "peak RSS (MB)", "wall (s)", "CPU (s)");
    std::string tail = "\r\n" + Marker + "\r\n";
    for (double mb : sizes) {
        Sample s = RunOnce(PEER_VR, bbs::MakePlainText(size_t(mb * 1e6)) + tail, dir, "memory");
        std::printf("%-12.0f %12.1f %12.2f %12.2f\n", mb, s.peakRssMb, s.wall, s.cpu);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (Run("command -v tmux") != 0 || Run("command -v minicom") != 0 || Run("command -v picocom") != 0) {
        std::fprintf(stderr, "tmux, minicom and picocom are needed (scripts/setup.sh installs them)\n");
        return 1;
    }
    std::string dir = ScratchDir("vrdeliv");
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) {
        std::vector<double> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(std::atof(argv[i]));
        if (sizes.empty())
            sizes = {8, 32, 128};
        RunMemory(sizes, dir);
        std::filesystem::remove_all(dir);
        return 0;
    }
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    double megabytes = argc > 2 ? std::atof(argv[2]) : 32;
    const char *only = std::getenv("VR_BENCH_STREAMS");
    size_t bytes = size_t(megabytes * 1e6);
    std::string tail = "\x1b[0m\r\n" + Marker + "\r\n";
    auto wanted = [&](const char *name) { return !only || std::strstr(only, name); };
    if (wanted("ansi"))
        RunStream("ANSI", bbs::MakeStream(bytes) + tail, rounds, dir);
    if (wanted("short"))
        RunStream("short-lines", bbs::MakeShortLines(bytes) + tail, rounds, dir);
    if (wanted("plain"))
        RunStream("plain", bbs::MakePlainText(bytes) + tail, rounds, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
