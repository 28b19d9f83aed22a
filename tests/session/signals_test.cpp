/*
 * Tests the signal path. A raised SIGINT or SIGTERM takes effect when HandlePendingSignals runs.
 * SIGINT halts the script through ScriptRunner.halt, unless XferRunning is set, in which case it
 * only sets XferInterruptRequested. SIGTERM during a transfer sets XferTerminateRequested and
 * waits until the transfer clears XferRunning before the program ends with code 0. SIGTERM during
 * start-up, without ServeSignals, ends the process by the signal itself. The two termination tests
 * run in death-test children that share one scratch directory through DeathTestDir.
 */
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
#include "session/script_runner.h"
#include "transfer/xfer_settings.h"

namespace {

// Counts calls made through ScriptRunner.halt while the first test has it pointed at
// HaltRunningScript.
int halts = 0;
bool HaltRunningScript()
{
    ++halts;
    return true;
}

}

// Scratch directory of a death test. The "threadsafe" style runs the test again in a child
// process, which finds its parent's directory in the environment instead of making (and
// leaving behind) one of its own.
class DeathTestDir {
public:
    // A child run by a "threadsafe" death test inherits the variable and reuses its parent's
    // directory. Only the first process creates one.
    DeathTestDir()
    {
        if (const char *inherited = std::getenv(Variable)) {
            path_ = inherited;
            return;
        }
        char tmpl[] = "/tmp/vrsigXXXXXX";
        // If mkdtemp fails, path_ stays empty. The tests check for that before going on.
        if (mkdtemp(tmpl) != nullptr)
            path_ = tmpl;
        setenv(Variable, path_.c_str(), 1);
        owner_ = true;
    }
    // Only the creating process removes the directory, so a child ending never deletes it while
    // the parent still needs it.
    ~DeathTestDir()
    {
        if (!owner_)
            return;
        unsetenv(Variable);
        std::filesystem::remove_all(path_);
    }
    const char *c_str() const { return path_.c_str(); }
    // Appends a path tail such as "/VR.CFG" to the directory.
    std::string operator+(const char *tail) const { return path_ + tail; }

private:
    static constexpr const char *Variable = "VR_SIGNALS_TEST_DIR";
    std::string path_;
    bool owner_ = false;
};

TEST(Signals, InterruptHaltsTheScriptOrGoesToARunningTransfer)
{
    InstallSignalHandlers();
    // The table is copied and restored at the end, so replacing halt does not leak into later
    // tests.
    const ScriptRunnerTable saved = ScriptRunner;
    ScriptRunner.halt = HaltRunningScript;
    halts = 0;

    std::raise(SIGINT);
    // Raising the signal only records it. The halt happens here.
    HandlePendingSignals();
    EXPECT_EQ(halts, 1) << "outside a transfer the script is asked to halt";

    // With a transfer marked running, the same SIGINT goes to the transfer instead of the script,
    // so halts stays at 1.
    XferRunning = 1;
    XferInterruptRequested = 0;
    std::raise(SIGINT);
    HandlePendingSignals();
    EXPECT_EQ(XferInterruptRequested.load(), 1) << "a running transfer takes the interrupt";
    EXPECT_EQ(halts, 1) << "and the session does not see it";
    XferRunning = 0;
    XferInterruptRequested = 0;
    ScriptRunner = saved;
}

// The transfer thread polls XferTerminateRequested every 5 ms, then reports and clears
// XferRunning. Exit code 0 with its message on stderr shows the program waited for the cancel
// before ending. Reaching _exit(4) would mean it did not end.
TEST(Signals, TerminationDuringATransferCancelsItBeforeTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeathTestDir dir;
    ASSERT_NE(*dir.c_str(), '\0');
    EXPECT_EXIT(
        {
            if (chdir(dir.c_str()) != 0)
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
}

// With only the handlers installed, SIGTERM must kill the process by that signal. The parent then
// checks the shared directory for a saved VR.CFG.
TEST(Signals, TerminationDuringStartUpEndsAtOnceWithoutSaving)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeathTestDir dir;
    ASSERT_NE(*dir.c_str(), '\0');
    EXPECT_EXIT(
        {
            if (chdir(dir.c_str()) != 0)
                _exit(3);
            static MemoryConsole console(25);
            ConsoleAttach(&console);
            InstallSignalHandlers();
            // Start-up is waiting at a prompt: the signal alone must end the program.
            std::raise(SIGTERM);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // This runs in the parent after the child has died, in the directory the child worked in.
    EXPECT_FALSE(std::filesystem::exists(dir + "/VR.CFG")) << "nothing saved";
}
