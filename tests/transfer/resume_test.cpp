// ZMODEM crash recovery with lrzsz's sz -r: a download cut off goes on from where its partial
// file ends, once the sender's CRC of that start matches; anything else arrives under a new name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "harness.h"
#include "transfer/engine.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {

bool SzInstalled()
{
    return std::system("command -v sz >/dev/null") == 0;
}

long FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

struct Download {
    int result = -1;
    long written = 0;  // bytes of file data the receiver stored
    long startedAt = 0;
};

// sz (with extra options) sends src/name to our receiver, which stores into dl. With killAt > 0
// the sender is killed once the partial file holds that many bytes.
Download Receive(const std::string &src, const std::string &dl, const std::string &name,
                 std::vector<std::string> options, long killAt = 0)
{
    std::vector<std::string> argv = {"sz", "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name);
    PtyPair pty;
    pid_t sz = SpawnPeer(argv, pty.slave, src);
    if (killAt > 0) {
        // Only the sender holds the far end: its death is the line's end.
        close(pty.slave);
        pty.slave = -1;
    }
    std::atomic<bool> done{false};
    std::thread killer([&] {
        while (killAt > 0 && !done) {
            if (FileSize(dl + "/" + name) >= killAt) {
                kill(sz, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    Download d;
    {
        EngineOnFd engine(pty.master, dl);
        d.result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    done = true;
    killer.join();
    WaitPeer(sz, 30);
    d.written = Xs.bytesWritten;
    d.startedAt = ReceivedFileStart();
    return d;
}

}  // namespace

// Cut off at about 40 %, restarted: one complete file, and only the rest sent again.
TEST(ZmodemResume, KilledSenderRestartedGoesOnFromThePartialFile)
{
    if (!SzInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    TempDir dir;
    const std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    const long size = 8L * 1024 * 1024;
    const std::string bytes = RandomBytes(size_t(size), 23);
    WriteFile(src + "/big.bin", bytes);

    Download first = Receive(src, dl, "big.bin", {"-r"}, size * 2 / 5);
    EXPECT_NE(first.result, 0);
    const long partial = FileSize(dl + "/big.bin");
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, size);
    EXPECT_EQ(ReadFile(dl + "/big.bin"), bytes.substr(0, size_t(partial))) << "the partial file is damaged";

    Download second = Receive(src, dl, "big.bin", {"-r"});
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(ReadFile(dl + "/big.bin") == bytes);
    EXPECT_FALSE(FileExists(dl + "/big.bi0"));
    EXPECT_EQ(second.startedAt, partial);
    EXPECT_EQ(second.written, size - partial);
    EXPECT_LT(second.written, size * 3 / 4);
    std::printf("[ cut off at %.0f %%, resent %.0f %% ]\n", 100.0 * double(partial) / double(size),
                100.0 * double(second.written) / double(size));
}

// What is already there decides: a true start goes on, anything else is kept and the file
// arrives under the next free name.
TEST(ZmodemResume, OnlyATrueShorterStartIsContinued)
{
    if (!SzInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    const long size = 256 * 1024, have = 100 * 1024;
    const std::string bytes = RandomBytes(size_t(size), 5);
    std::string damaged = bytes.substr(0, size_t(have));
    damaged[size_t(have / 2)] ^= 0x20;
    struct Row {
        const char *what;
        std::string existing;
        std::vector<std::string> options;
        bool resumed;
    } rows[] = {
        {"the file's start", bytes.substr(0, size_t(have)), {"-r"}, true},
        {"a start with one byte changed", damaged, {"-r"}, false},
        {"a longer file", bytes + "more", {"-r"}, false},
        {"the whole file", bytes, {"-r"}, false},
        {"the file's start, no resume offered", bytes.substr(0, size_t(have)), {}, false},
    };
    for (const Row &row : rows) {
        TempDir dir;
        const std::string src = dir / "src", dl = dir / "dl";
        mkdir(src.c_str(), 0700);
        mkdir(dl.c_str(), 0700);
        WriteFile(src + "/data.bin", bytes);
        WriteFile(dl + "/data.bin", row.existing);
        Download d = Receive(src, dl, "data.bin", row.options);
        EXPECT_EQ(d.result, 0) << row.what;
        if (row.resumed) {
            EXPECT_TRUE(ReadFile(dl + "/data.bin") == bytes) << row.what;
            EXPECT_FALSE(FileExists(dl + "/data.bi0")) << row.what;
            EXPECT_EQ(d.written, size - have) << row.what;
        } else {
            EXPECT_TRUE(ReadFile(dl + "/data.bin") == row.existing) << row.what << ": changed";
            EXPECT_TRUE(ReadFile(dl + "/data.bi0") == bytes) << row.what;
        }
    }
}

// A link of the offered name is never followed into, resumed or not.
TEST(ZmodemResume, ALinkIsNotResumedThrough)
{
    if (!SzInstalled())
        GTEST_SKIP() << "lrzsz is not installed";
    TempDir dir;
    const std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    const std::string bytes = RandomBytes(64 * 1024, 9);
    WriteFile(src + "/data.bin", bytes);
    WriteFile(dir / "outside", bytes.substr(0, 1000));
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dl + "/data.bin").c_str()), 0);
    Download d = Receive(src, dl, "data.bin", {"-r"});
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(ReadFile(dir / "outside"), bytes.substr(0, 1000));
    EXPECT_TRUE(ReadFile(dl + "/data.bi0") == bytes);
}
