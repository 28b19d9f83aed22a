#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "platform/console_memory.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "session/signals.h"
#include "session/startup_seams.h"
#include "transfer/xfer_settings.h"

namespace {

int halts = 0;
bool HaltRunningScript()
{
    ++halts;
    return true;
}

}

TEST(Signals, InterruptHaltsTheScriptOrGoesToARunningTransfer)
{
    InstallSignalHandlers();
    const SessionSeams saved = Seams;
    Seams.HaltScript = HaltRunningScript;
    halts = 0;

    std::raise(SIGINT);
    HandlePendingSignals();
    EXPECT_EQ(halts, 1) << "outside a transfer the script is asked to halt";

    XferRunning = 1;
    XferInterruptRequested = 0;
    std::raise(SIGINT);
    HandlePendingSignals();
    EXPECT_EQ(XferInterruptRequested.load(), 1) << "a running transfer takes the interrupt";
    EXPECT_EQ(halts, 1) << "and the session does not see it";
    XferRunning = 0;
    XferInterruptRequested = 0;
    Seams = saved;
}

TEST(Signals, TerminationDuringATransferCancelsItBeforeTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char dir[] = "/tmp/vrsigXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EXIT(
        {
            if (chdir(dir) != 0)
                _exit(3);
            static MemoryConsole console(25);
            ConsoleAttach(&console);
            InstallSignalHandlers();
            ServeSignals();
            XferRunning = 1;
            // The transfer: sees the request, cancels, and ends.
            std::thread([] {
                while (!XferTerminateRequested.load())
                    SleepMs(5);
                std::fprintf(stderr, "transfer cancelled\n");
                XferRunning = 0;
            }).detach();
            std::raise(SIGTERM);
            HandlePendingSignals();
            _exit(4);  // not reached: the program ends in order
        },
        ::testing::ExitedWithCode(0), "transfer cancelled");
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(Signals, TerminationDuringStartUpEndsAtOnceWithoutSaving)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char dir[] = "/tmp/vrsigXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EXIT(
        {
            if (chdir(dir) != 0)
                _exit(3);
            static MemoryConsole console(25);
            ConsoleAttach(&console);
            InstallSignalHandlers();
            // Start-up is waiting at a prompt: the signal alone must end the program.
            std::raise(SIGTERM);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(std::filesystem::exists(std::string(dir) + "/VR.CFG")) << "nothing saved";
    std::system((std::string("rm -rf ") + dir).c_str());
}
