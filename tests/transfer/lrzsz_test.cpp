// The engine against lrzsz over a pty pair, both directions, files compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {
struct BatchFile {
    const char *name;
    std::string bytes;
};

std::vector<BatchFile> Batch()
{
    return {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"big random.bin", RandomBytes(10 * 1024 * 1024, 7)},
        {"name with blanks.txt", "a name with blanks\r\n@\r@\r\x18\x11\x13\x10\x7f\xff"},
        {"EXISTS.TXT", "fresh copy"},
    };
}

TEST(ZmodemLrzsz, SzToOurReceiver)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    std::vector<std::string> argv = {"sz", "-q"};
    for (const BatchFile &f : Batch()) {
        WriteFile(src + "/" + f.name, f.bytes);
        argv.push_back(f.name);
    }
    WriteFile(dl + "/EXISTS.TXT", "old copy");

    PtyPair pty;
    pid_t sz = SpawnPeer(argv, pty.slave, src);
    int result;
    {
        EngineOnFd engine(pty.master, dl);
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    EXPECT_EQ(WaitPeer(sz, 120), 0);
    EXPECT_EQ(result, 0);
    for (const BatchFile &f : Batch()) {
        if (std::string(f.name) == "EXISTS.TXT")
            continue;
        EXPECT_TRUE(ReadFile(dl + "/" + f.name) == f.bytes) << f.name;
    }
    // The file that was there stays; the new one takes the next free name.
    EXPECT_EQ(ReadFile(dl + "/EXISTS.TXT"), "old copy");
    EXPECT_EQ(ReadFile(dl + "/EXISTS.TX0"), "fresh copy");
}

TEST(ZmodemLrzsz, OurSenderToRz)
{
    TempDir dir;
    std::string src = dir / "src", dst = dir / "dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    std::string list;
    for (const BatchFile &f : Batch()) {
        WriteFile(src + "/" + f.name, f.bytes);
        list += "\"" + src + "/" + f.name + "\" ";
    }
    // rz refuses to overwrite by default: our sender must take the skip and go on.
    WriteFile(dst + "/EXISTS.TXT", "old copy");

    PtyPair pty;
    pid_t rz = SpawnPeer({"rz", "-q"}, pty.slave, dst);
    int result;
    {
        EngineOnFd engine(pty.master, dst);
        result = XferRecoveryPoint(EngineSend, XFER_ZMODEM, list.c_str());
    }
    EXPECT_EQ(WaitPeer(rz, 120), 0);
    EXPECT_EQ(result, 0);
    for (const BatchFile &f : Batch()) {
        if (std::string(f.name) == "EXISTS.TXT")
            continue;
        EXPECT_TRUE(ReadFile(dst + "/" + f.name) == f.bytes) << f.name;
    }
    EXPECT_EQ(ReadFile(dst + "/EXISTS.TXT"), "old copy");
    // A file to send is only read.
    struct stat st;
    ASSERT_EQ(stat((src + "/one.bin").c_str(), &st), 0);
    EXPECT_EQ(ReadFile(src + "/one.bin"), "x");
}
}
