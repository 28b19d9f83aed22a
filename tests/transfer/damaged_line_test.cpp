// ZMODEM transfers with lrzsz through a relay that flips bits on the way from the sender to the
// receiver (seeded, so every run meets the same damage): the file arrives whole both ways.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "damaged_line.h"

namespace {

struct Row {
    const char *what;
    DamagedRun::Kind kind;
    double rate;
    unsigned seed;
};

// Seeds picked from many so that each row meets several hits of damage.
const Row Rows[] = {
    {"sz to us, ZMODEM, 1e-4", DamagedRun::SZ_TO_US, 1e-4, 1},
    {"sz to us, ZMODEM, 3e-5", DamagedRun::SZ_TO_US, 3e-5, 2},
    {"us to rz, ZMODEM, 1e-4", DamagedRun::US_TO_RZ, 1e-4, 3},
    {"us to rz, ZMODEM, 3e-5", DamagedRun::US_TO_RZ, 3e-5, 4},
};

}  // namespace

TEST(DamagedLine, EveryFileArrivesWhole)
{
    if (!LrzszInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    for (const Row &row : Rows) {
        DamagedResult r = RunThroughDamage(row.kind, 512 * 1024, row.rate, row.seed);
        EXPECT_TRUE(r.identical) << row.what;
        EXPECT_GT(r.damaged, 0) << row.what << ": the relay damaged nothing";
        EXPECT_TRUE(r.finished) << row.what;
        std::printf("[ %s: %.2f s, %ld bytes damaged ]\n", row.what, r.seconds, r.damaged);
    }
}

// One damaged byte in the middle of the file costs a resend from there, not a time-out.
TEST(DamagedLine, OneErrorCostsNoTimeOut)
{
    if (!LrzszInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    for (DamagedRun::Kind kind : {DamagedRun::SZ_TO_US, DamagedRun::US_TO_RZ}) {
        DamagedResult r = RunWithOneFlip(kind, 1024 * 1024, 300000);
        EXPECT_TRUE(r.identical) << kind;
        EXPECT_EQ(r.damaged, 1) << kind;
        // A time-out is 10 s; the resend itself takes a fraction of a second.
        EXPECT_LT(r.seconds, 5.0) << kind;
    }
}
