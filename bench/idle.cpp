// What an open, silent link costs: the real vr2os2 and minicom side by side, each in an 80 x 25
// tmux pane on a pty line of its own that stays silent. Over several windows (60 s in all by
// default): CPU ticks, wake-ups per second (context switches of all threads, from
// /proc/<pid>/task/*/status) and resident memory; min and median of the windows and the ratios.
//
// Usage: bench_idle [seconds] [windows]      (defaults 60 and 3)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal_peers.h"

using namespace peers;

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 60;
    int windows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (Run("command -v tmux") != 0 || Run("command -v minicom") != 0) {
        std::fprintf(stderr, "tmux and minicom are needed (scripts/setup.sh installs them)\n");
        return 1;
    }
    std::string vrDir = ScratchDir("vridle"), mcDir = ScratchDir("vridle");
    {
        PtyLine vrLine, mcLine;
        PeerPane vr(PEER_VR, VR_BINARY, vrLine, vrDir);
        PeerPane mc(PEER_MINICOM, VR_BINARY, mcLine, mcDir);
        if (!vr.Ready(PEER_VR) || !mc.Ready(PEER_MINICOM)) {
            std::fprintf(stderr, "a program did not start\n%s\n%s\n", vr.Screen().c_str(),
                         mc.Screen().c_str());
            return 1;
        }
        SleepMs(2000);  // start-up settles
        std::vector<double> cpu[2], wakeups[2], rss[2];
        int window = seconds * 1000 / windows;
        for (int w = 0; w < windows; ++w) {
            ProcFigures before[2] = {ReadFigures(vr.Pid()), ReadFigures(mc.Pid())};
            SleepMs(window);
            ProcFigures after[2] = {ReadFigures(vr.Pid()), ReadFigures(mc.Pid())};
            for (int i = 0; i < 2; ++i) {
                cpu[i].push_back(double(after[i].cpuTicks - before[i].cpuTicks));
                wakeups[i].push_back(double(after[i].switches - before[i].switches) * 1000.0 / window);
                rss[i].push_back(double(after[i].rssKb) / 1024.0);
            }
            std::fprintf(stderr, "  window %d: vr2os2 %.0f ticks %.1f wakeups/s  minicom %.0f ticks %.1f wakeups/s\n",
                         w + 1, cpu[0].back(), wakeups[0].back(), cpu[1].back(), wakeups[1].back());
        }
        std::printf("\nidle, %d windows of %.1f s (CPU in ticks of 1/%ld s per window)\n", windows,
                    window / 1000.0, sysconf(_SC_CLK_TCK));
        std::printf("%-16s %9s %9s %9s %9s   %s\n", "", "vr2os2", "", "minicom", "", "vr/minicom (median)");
        std::printf("%-16s %9s %9s %9s %9s\n", "", "min", "median", "min", "median");
        auto row = [](const char *what, std::vector<double> *v, const char *fmt) {
            char a[4][32];
            std::snprintf(a[0], 32, fmt, Min(v[0]));
            std::snprintf(a[1], 32, fmt, Median(v[0]));
            std::snprintf(a[2], 32, fmt, Min(v[1]));
            std::snprintf(a[3], 32, fmt, Median(v[1]));
            double m = Median(v[1]);
            std::printf("%-16s %9s %9s %9s %9s   %s\n", what, a[0], a[1], a[2], a[3],
                        m > 0 ? std::to_string(Median(v[0]) / m).substr(0, 5).c_str() : "-");
        };
        row("CPU ticks", cpu, "%.0f");
        row("wakeups/s", wakeups, "%.2f");
        row("RSS (MB)", rss, "%.1f");
    }
    std::filesystem::remove_all(vrDir);
    std::filesystem::remove_all(mcDir);
    return 0;
}
