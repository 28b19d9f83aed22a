#include "session/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "port/comm_port.h"
#include "session/shutdown.h"
#include "session/startup_seams.h"

namespace {

int wakePipe[2] = {-1, -1};
std::atomic<int> interrupts{0};
std::atomic<bool> terminateRequested{false};

void Wake()
{
    if (wakePipe[1] >= 0) {
        char c = 1;
        (void)!write(wakePipe[1], &c, 1);
    }
}

// Handlers only note the signal; the main thread does the work outside signal context.
void OnInterrupt(int)
{
    ++interrupts;
    Wake();
}

void OnTerminate(int)
{
    terminateRequested = true;
    Wake();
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

int SignalWakeFd()
{
    return wakePipe[0];
}

void HandlePendingSignals()
{
    char sink[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], sink, sizeof sink) > 0) {
    }
    if (terminateRequested)
        ShutdownProgram();
    for (int n = interrupts.exchange(0); n > 0; --n) {
        if (!(Seams.HaltScript && Seams.HaltScript()))
            SendByte(0x03);
    }
}
