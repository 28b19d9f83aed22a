#include "session/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console_ncurses.h"
#include "port/comm_port.h"
#include "script/rexx_host.h"
#include "session/shutdown.h"
#include "session/script_runner.h"
#include "transfer/xfer_settings.h"
#include "platform/sync.h"

namespace {

int wakePipe[2] = {-1, -1};
std::atomic<int> interrupts{0};
// Interrupts that came while a script ran. The interpreter may already have taken such a
// signal on its own thread and ended the script before the main thread looks: it is still a
// halt, never a ^C for the line.
std::atomic<int> scriptInterrupts{0};
std::atomic<bool> terminateRequested{false};
std::atomic<bool> serving{false};

void Wake()
{
    if (wakePipe[1] >= 0) {
        char c = 1;
        (void)!write(wakePipe[1], &c, 1);
    }
}

// Handlers only note the signal; the main thread does the work outside signal context.
// A running transfer takes the signal itself: Ctrl-C breaks a sender's streaming, a
// termination cancels the transfer before the program ends.
void OnInterrupt(int)
{
    if (XferRunning.load()) {
        XferInterruptRequested = 1;
        return;
    }
    if (ScriptRunning())
        ++scriptInterrupts;
    else
        ++interrupts;
    Wake();
}

void OnTerminate(int sig)
{
    if (!serving.load()) {
        // Start-up waits where nobody looks for the request (prompts, modem pauses), and
        // nothing changed in this run is waiting to be saved yet: end at once.
        ConsoleRestoreTerminalFromSignal();
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    if (XferRunning.load())
        XferTerminateRequested = 1;
    terminateRequested = true;
    Wake();
}

// The transfer notices a termination request within a status step; give it time to close
// its files and cancel the remote side before the program ends.
void WaitForTransferToEnd()
{
    for (int waited = 0; XferRunning.load() && waited < 30000; waited += 50)
        SleepMs(50);
}

}

void InstallSignalHandlers()
{
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    struct sigaction sa {};
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnInterrupt;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnTerminate;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGQUIT, &sa, nullptr);   // the break signal
    sigaction(SIGPIPE, &sa, nullptr);   // a vanished peer is seen as a write error
}

void ServeSignals()
{
    serving = true;
    if (terminateRequested.load())
        Wake();
}

int SignalWakeFd()
{
    return wakePipe[0];
}

void HandlePendingSignals()
{
    char sink[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], sink, sizeof sink) > 0) {
    }
    if (terminateRequested) {
        WaitForTransferToEnd();
        ShutdownProgram();
    }
    if (scriptInterrupts.exchange(0) > 0)
        (void)ScriptRunner.halt();
    for (int n = interrupts.exchange(0); n > 0; --n) {
        if (!ScriptRunner.halt())
            SendByte(0x03);
    }
}
