#include "platform/process/interrupt_chain.h"

#include <atomic>
#include <csignal>
#include <pthread.h>

namespace {

struct sigaction programAction {};
std::atomic<void (*)(int)> interpreterHandler{nullptr};
std::atomic<void (*)(int)> programHandler{nullptr};
pthread_t interpreterThread;
std::atomic<bool> chained{false};
std::atomic<bool> raisedHere{false};   // the signal is our own nudge, already noted by the program

bool IsPlainHandler(void (*h)(int))
{
    return h != SIG_DFL && h != SIG_IGN && h != nullptr;
}

// On the interpreter's thread both see the interrupt: the interpreter halts its clause loop,
// the program notes the request so that the script functions stop waiting too. Our own nudge
// goes to the interpreter only: the program asked for it, and noting it again would turn into
// a Ctrl-C for the line once the script has ended.
void Dispatch(int sig)
{
    if (chained.load() && pthread_equal(pthread_self(), interpreterThread)) {
        if (auto h = interpreterHandler.load())
            h(sig);
        if (raisedHere.exchange(false))
            return;
    }
    if (auto h = programHandler.load())
        h(sig);
}

}

void InterruptChainBegin()
{
    interpreterThread = pthread_self();
    sigaction(SIGINT, nullptr, &programAction);
    if ((programAction.sa_flags & SA_SIGINFO) == 0 && programAction.sa_handler != Dispatch)
        programHandler = IsPlainHandler(programAction.sa_handler) ? programAction.sa_handler : nullptr;
    chained = true;
}

void InterruptChainAdopt()
{
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    if (now.sa_handler != Dispatch && (now.sa_flags & SA_SIGINFO) == 0 &&
        now.sa_handler != programHandler.load() && IsPlainHandler(now.sa_handler))
        interpreterHandler = now.sa_handler;
    struct sigaction sa {};
    sa.sa_handler = Dispatch;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

void InterruptChainEnd()
{
    chained = false;
    raisedHere = false;
    if (programAction.sa_handler == Dispatch)
        return;
    sigaction(SIGINT, &programAction, nullptr);
}

void InterruptInterpreterThread()
{
    if (chained.load()) {
        raisedHere = true;
        pthread_kill(interpreterThread, SIGINT);
    }
}
