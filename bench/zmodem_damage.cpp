// ZMODEM through a relay that flips bits from the sender to the receiver: our receiver beside
// lrzsz's rz, and our sender beside sz, on the same damage (same seeds), 1 MB each. Then
// YMODEM: sb to us and us to rb beside sb to rb, 256 KB each.
// bench_zmodem_damage [seeds] [MB] [first seed] [zmodem|ymodem: only those rows]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/transfer/damaged_line.h"

int main(int argc, char **argv)
{
    if (!LrzszInstalled()) {
        std::printf("lrzsz is not installed\n");
        return 0;
    }
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 3;
    const size_t size = size_t((argc > 2 ? std::atof(argv[2]) : 1.0) * 1024 * 1024);
    const int first = argc > 3 ? std::atoi(argv[3]) : 1;
    const std::string only = argc > 4 ? argv[4] : "";
    std::printf("%-6s %4s  %9s %9s %9s  %s\n", "rate", "seed", "sz->rz", "sz->us", "us->rz",
                "ratios (ours / lrzsz)");
    for (double rate : {1e-4, 3e-5}) {
        if (only == "ymodem")
            break;
        double worst[2] = {0, 0}, total[3] = {0, 0, 0};
        int whole[3] = {0, 0, 0};
        for (int seed = first; seed < first + seeds; ++seed) {
            DamagedResult base = RunThroughDamage(DamagedRun::SZ_TO_RZ, size, rate, unsigned(seed));
            DamagedResult recv = RunThroughDamage(DamagedRun::SZ_TO_US, size, rate, unsigned(seed));
            DamagedResult send = RunThroughDamage(DamagedRun::US_TO_RZ, size, rate, unsigned(seed));
            auto mark = [](const DamagedResult &r) { return r.identical ? "" : " (BAD)"; };
            const double rr = recv.seconds / base.seconds, sr = send.seconds / base.seconds;
            worst[0] = std::max(worst[0], rr);
            worst[1] = std::max(worst[1], sr);
            int column = 0;
            for (const DamagedResult *r : {&base, &recv, &send}) {
                total[column] += r->seconds;
                whole[column++] += r->identical ? 1 : 0;
            }
            std::printf("%-6g %4d  %7.2fs%s %7.2fs%s %7.2fs%s  receive %.2f, send %.2f\n", rate, seed,
                        base.seconds, mark(base), recv.seconds, mark(recv), send.seconds, mark(send), rr, sr);
        }
        std::printf("%-6g worst ratio: receive %.2f, send %.2f\n", rate, worst[0], worst[1]);
        // One seed's ratio swings with a single stall on either side; the sums weigh them all.
        std::printf("%-6s total %7.2fs %8.2fs %8.2fs  receive %.2f, send %.2f; identical %d, %d, %d of %d\n",
                    "", total[0], total[1], total[2], total[1] / total[0], total[2] / total[0], whole[0],
                    whole[1], whole[2], seeds);
    }
    if (only == "zmodem")
        return 0;
    // sb and rb together through this relay may stall after a few blocks even undamaged (rb
    // purges its input after each answer): then only our rows are shown.
    std::printf("\nYMODEM, 256 KB\n%-6s %4s  %9s %9s %9s  %s\n", "rate", "seed", "sb->rb", "sb->us",
                "us->rb", "ratios (ours / lrzsz)");
    for (double rate : {1e-4, 3e-5}) {
        for (int seed = first; seed < first + seeds; ++seed) {
            const size_t ysize = 256 * 1024;
            DamagedResult base = RunThroughDamage(DamagedRun::SB_TO_RB, ysize, rate, unsigned(seed));
            DamagedResult recv = RunThroughDamage(DamagedRun::SB_TO_US, ysize, rate, unsigned(seed));
            DamagedResult send = RunThroughDamage(DamagedRun::US_TO_RB, ysize, rate, unsigned(seed));
            auto mark = [](const DamagedResult &r) { return r.identical ? "" : " (BAD)"; };
            std::printf("%-6g %4d  %7.2fs%s %7.2fs%s %7.2fs%s", rate, seed, base.seconds, mark(base),
                        recv.seconds, mark(recv), send.seconds, mark(send));
            if (base.identical)
                std::printf("  receive %.2f, send %.2f", recv.seconds / base.seconds,
                            send.seconds / base.seconds);
            std::printf("\n");
        }
    }
    return 0;
}
