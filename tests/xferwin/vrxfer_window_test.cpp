// vrxfer on a private X server, following the program's own progress pipe server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/fs/paths.h"
#include "services/gates.h"
#include "services/progress_server.h"
#include "transfer/progress_pipe.h"
#include "x_display.h"

namespace {

// Both paths are built on VR_BINARY_DIR, so the test runs the vrxfer of this build and leaves its
// screenshot inside the build tree.
const std::string Vrxfer = std::string(VR_BINARY_DIR) + "/vrxfer";
const std::string Shot = std::string(VR_BINARY_DIR) + "/tests/xferwin/vrxfer_transfer.png";

// Sets an environment variable for the test's life and puts back what was there.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv runs, because setenv may change the string
    // that getenv returned.
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts back the saved value, or unsets the variable when it had none, so a variable that was
    // unset before the test is unset again afterwards.
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char *name_;
    std::optional<std::string> old_;
};

// A fresh directory under /tmp, removed with everything in it when the object is destroyed.
class ScratchDir {
public:
    ScratchDir()
    {
        char name[] = "/tmp/vrxferXXXXXX";
        // mkdtemp replaces the X characters in the buffer and creates the directory; path_ copies
        // the result before the buffer goes out of scope.
        path_ = mkdtemp(name);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// The progress pipe served as vr2os2's main thread serves it.
class ProgressServer {
public:
    // The pipe is created before the thread starts, so the first ServeProgressPipeOnce call
    // already has a pipe to serve.
    ProgressServer()
    {
        CreateProgressPipe(PipePath("\\PIPE\\VRXFER"));
        thread_ = std::thread([this] {
            // stop_ is checked between calls, so the destructor's join waits for at most one call
            // to return.
            while (!stop_)
                ServeProgressPipeOnce(50);
        });
    }
    // The thread is stopped and joined before the pipe is closed, so the pipe is never closed
    // while it is being served. Clearing PipeConnected makes the next WaitConnected wait for a new
    // connection.
    ~ProgressServer()
    {
        stop_ = true;
        thread_.join();
        ProgressPipe().Close();
        PipeConnected = 0;
    }

private:
    // Atomic because the test thread writes it while the server thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The last whole dump block vrxfer printed.
std::string LastDump(const std::string &out)
{
    // A block ends in "--\n"; text after the last marker may still be arriving, so it is ignored.
    // For "a\n--\nb\n--\nc", end is 7, the search from 6 finds 2, begin becomes 5, and the result
    // is "b\n".
    size_t end = out.rfind("--\n");
    if (end == std::string::npos)
        return "";
    size_t begin = out.rfind("--\n", end == 0 ? 0 : end - 1);
    // With only one marker, the earlier search finds nothing and the block starts at 0; when end
    // is 0 the search finds end itself, which is why begin == end also gives 0.
    begin = (begin == std::string::npos || begin == end) ? 0 : begin + 3;
    return out.substr(begin, end - begin);
}

// Polls every 50 ms and checks only the latest complete block. It returns false once ms has
// passed; the default 8000 ms allows 160 checks.
bool WaitForDump(OutputReader &out, const std::function<bool(const std::string &)> &ok, int ms = 8000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (ok(LastDump(out.Text())))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::function<bool(const std::string &)> Shows(const std::string &line)
{
    // The newline is part of the search, so the text must end a line.
    return [line](const std::string &dump) { return dump.find(line + "\n") != std::string::npos; };
}

// Distinct colours in an image: an empty X screen has one.
int ColoursIn(const std::string &image)
{
    // ImageMagick's %k format prints the number of unique colours. The result is -1 when the
    // command cannot run or prints no number.
    std::string command = "/usr/bin/convert-im6.q16 '" + image + "' -format %k info: 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    int colours = -1;
    if (std::fscanf(p, "%d", &colours) != 1)
        colours = -1;
    pclose(p);
    return colours;
}

bool WaitConnected()
{
    // Up to 400 checks 10 ms apart, about four seconds in all.
    for (int i = 0; i < 400 && !PipeConnected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return PipeConnected != 0;
}

class VrxferWindow : public ::testing::Test {
protected:
    // Members are built in declaration order, so XDG_RUNTIME_DIR points at runtime_ before Xvfb
    // starts, and both are in place before SetUp runs.
    void SetUp() override
    {
        if (!x_.Display().size())
            GTEST_SKIP() << "no X server could be started (Xvfb)";
        ASSERT_EQ(EnsurePipeDirectory(), 0);
    }
    ScratchDir runtime_;
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.Path()};
    XDisplay x_;
};

TEST_F(VrxferWindow, WaitsForThePipeThenFollowsTransfers)
{
    ScopedEnv display("DISPLAY", x_.Display());
    int outFd = -1;
    pid_t pid = SpawnProgram({Vrxfer, "--dump-every", "0.1"}, &outFd);
    ASSERT_GT(pid, 0);
    OutputReader out(outFd);
    // Declared after out, so it is destroyed first: the child is stopped, its output closes, and
    // the reader's join in its destructor can return.
    ChildGuard stopFirst{pid};

    EXPECT_TRUE(WaitForDump(out, Shows("105: Waiting for pipe"))) << out.Text();
    EXPECT_TRUE(WaitForDump(out, Shows("title: Vantorel 2.1 File Transfer")));

    {
        // The server lives only inside this block. Its destruction at the end of the block is what
        // the final check after the block observes.
        ProgressServer server;
        ASSERT_TRUE(WaitConnected());
        EXPECT_TRUE(WaitForDump(out, Shows("105: No file being transfered"))) << LastDump(out.Text());

        PipeSendReset();
        PipeSendText('F', "report 2026.txt");
        PipeSendNumber('S', 20000);
        PipeSendNumber('B', 10000);
        PipeSendNumber('C', 2400);
        PipeSendTime(0, 6);
        const std::string want = "title: 49% - report 2026.txt\n"
                                 "101: 49\n"
                                 "102: report 2026.txt\n"
                                 "104: Transferred 10000 of 20000 bytes\n"
                                 "103: Estimated 0.6 minutes left at 2400 CPS\n"
                                 "105: No errors have occured\n";
        // The whole block is compared, so any extra, missing or reordered line fails.
        EXPECT_TRUE(WaitForDump(out, [&](const std::string &d) { return d == want; }))
            << LastDump(out.Text());

        std::filesystem::create_directories(std::filesystem::path(Shot).parent_path());
        // Any old screenshot is removed first, so a leftover file cannot pass the size check.
        std::filesystem::remove(Shot);
        int shot = SpawnProgram({"import", "-window", "root", Shot});
        EXPECT_EQ(WaitExit(shot, 15000), 0);
        EXPECT_GT(std::filesystem::exists(Shot) ? std::filesystem::file_size(Shot) : 0, 0u);
        // Passes only with more than four distinct colours; an empty screen has one.
        EXPECT_GT(ColoursIn(Shot), 4) << "the screenshot shows no painted window";

        PipeSendNumber('B', 20000);
        EXPECT_TRUE(WaitForDump(out, Shows("title: 99% - report 2026.txt"))) << LastDump(out.Text());
        EXPECT_TRUE(WaitForDump(out, Shows("104: Transferred 20000 of 20000 bytes")));

        // Dropped in the middle of a message: the half message is thrown away.
        ProgressPipeSend("Fhalf", 5);
        ProgressPipe().Disconnect();
        PipeConnected = 0;
        ASSERT_TRUE(WaitConnected());
        EXPECT_TRUE(WaitForDump(out, Shows("105: No file being transfered")));
        PipeSendReset();
        PipeSendText('F', "second.bin");
        PipeSendNumber('S', 999);
        PipeSendNumber('B', 999);
        EXPECT_TRUE(WaitForDump(out, Shows("title: 99% - second.bin"))) << LastDump(out.Text());
        EXPECT_TRUE(WaitForDump(out, Shows("104: Transferred 999 of 999 bytes")));
    }

    // The server is gone: back to waiting, the last texts kept.
    EXPECT_TRUE(WaitForDump(out, [](const std::string &d) {
        return d.find("105: Waiting for pipe\n") != std::string::npos &&
               d.find("102: second.bin\n") != std::string::npos;
    })) << LastDump(out.Text());

}

TEST_F(VrxferWindow, ClosingTheWindowEndsTheProgram)
{
    ScopedEnv display("DISPLAY", x_.Display());
    int outFd = -1;
    pid_t pid = SpawnProgram({Vrxfer, "--dump-after", "1"}, &outFd);
    ASSERT_GT(pid, 0);
    OutputReader out(outFd);
    ChildGuard stopFirst{pid};
    // The program must end by itself within ten seconds. Once it has been reaped, the guard is
    // disarmed so it does not signal a pid that is already gone.
    int status = WaitExit(pid, 10000);
    if (status >= 0)
        stopFirst.pid = -1;
    EXPECT_EQ(status, 0);
    if (status >= 0) {
        // All() joins the reader and returns only after the child closes its output, so it is
        // called only after the child has exited.
        std::string text = out.All();
        EXPECT_NE(text.find("105: Waiting for pipe\n"), std::string::npos) << text;
    }
}

TEST(Vrxfer, HelpSaysWhatItIs)
{
    int outFd = -1;
    // No DISPLAY is set and no Xvfb is started, so --help must print its text and exit without an
    // X server.
    pid_t pid = SpawnProgram({Vrxfer, "--help"}, &outFd);
    ASSERT_GT(pid, 0);
    OutputReader out(outFd);
    ChildGuard stopFirst{pid};
    ASSERT_EQ(WaitExit(pid, 5000), 0);
    stopFirst.pid = -1;
    std::string text = out.All();
    EXPECT_NE(text.find("progress window of Vantorel"), std::string::npos) << text;
    EXPECT_NE(text.find("VRXFER"), std::string::npos) << text;
}

}
