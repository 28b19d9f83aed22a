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
        // rz drops all that is on its way after an error: our sender keeps little on the way
        // (lrzsz's sz carries some 3.5 times the file at 1e-4; with all a socket holds on the
        // way it was twenty times).
        if (row.kind == DamagedRun::US_TO_RZ) {
            EXPECT_LT(r.carried, 6 * 512 * 1024) << row.what;
        }
        std::printf("[ %s: %.2f s, %ld bytes damaged, %ld carried ]\n", row.what, r.seconds,
                    r.damaged, r.carried);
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
        std::printf("[ %s: %.2f s ]\n", kind == DamagedRun::SZ_TO_US ? "sz to us" : "us to rz", r.seconds);
    }
}

// YMODEM both ways through the same damage: a bad block costs a short drain and a NAK, not
// seconds of waiting for silence. rb itself waits a second after each bad block, so its rows
// are smaller.
TEST(DamagedLine, YmodemFilesArriveWholeBothWays)
{
    if (!LrzszInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    struct SizedRow {
        Row row;
        size_t size;
    } rows[] = {
        {{"sb to us, YMODEM, 1e-4", DamagedRun::SB_TO_US, 1e-4, 1}, 256 * 1024},
        {{"sb to us, YMODEM, 3e-5", DamagedRun::SB_TO_US, 3e-5, 2}, 256 * 1024},
        {{"us to rb, YMODEM, 1e-4", DamagedRun::US_TO_RB, 1e-4, 3}, 64 * 1024},
        {{"us to rb, YMODEM, 3e-5", DamagedRun::US_TO_RB, 3e-5, 4}, 64 * 1024},
    };
    for (const SizedRow &sized : rows) {
        const Row &row = sized.row;
        DamagedResult r = RunThroughDamage(row.kind, sized.size, row.rate, row.seed);
        EXPECT_TRUE(r.identical) << row.what;
        EXPECT_GT(r.damaged, 0) << row.what << ": the relay damaged nothing";
        EXPECT_TRUE(r.finished) << row.what;
        // Some twenty damaged blocks: at two seconds of silence awaited for each, as before,
        // this took most of a minute.
        if (row.kind == DamagedRun::SB_TO_US) {
            EXPECT_LT(r.seconds, 20.0) << row.what;
        }
        std::printf("[ %s: %.2f s, %ld bytes damaged ]\n", row.what, r.seconds, r.damaged);
    }
}
