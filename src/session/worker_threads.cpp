// The status, receive, keyboard and repaint threads.
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "config/config_record.h"
#include "dialer/phone_screen.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "session/keyboard_loop.h"
#include "session/receive_path.h"
#include "session/shutdown.h"
#include "session/startup.h"
#include "session/status_line.h"
#include "session/script_runner.h"
#include "session/threads.h"

namespace {

constexpr int ReceiveSlice = 25;   // bytes per pass, so the gate is looked at often

int KernelThreadId()
{
    return static_cast<int>(syscall(SYS_gettid));
}

void StatusThread()
{
    RegisterThreadId(THREAD_STATUS, KernelThreadId());
    for (;;)
        StatusLineLoopOnce();
}

void ReceiveThread()
{
    RegisterThreadId(THREAD_RECEIVE, KernelThreadId());
    uint8_t buf[ReceiveSlice];
    for (;;) {
        // Inside the gate while taking bytes and showing them: whoever closes it owns the
        // queue and the screen from then on.
        ReceiveGate.Enter();
        const int n = ReadReceived(buf, ReceiveSlice);
        if (n > 0)
            ReceiveBytes(buf, static_cast<size_t>(n));
        ReceiveGate.Leave();
        // Sleeps until the port reader queues data; a closed gate is met at the next Enter.
        if (n == 0)
            WaitReceived(-1);
    }
}

void RepaintThread()
{
    RegisterThreadId(THREAD_REPAINT, KernelThreadId());
    // From here this thread writes to the terminal for every part of the program; it sleeps
    // while nothing changes, whether or not the gates are open.
    ConsoleSetPainter(TermWakePainter);
    for (;;)
        TermRepaintPass();
}

// Commits stack before anything else runs on the thread, as deep recursion would.
void TouchStack(int depth)
{
    volatile char frame[4096];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    if (depth > 1)
        TouchStack(depth - 1);
}

void KeyboardThread(CommandLine cl)
{
    RegisterThreadId(THREAD_KEYBOARD, KernelThreadId());
    TouchStack(8);
    if (!cl.scriptName.empty()) {
        GateHold hold(GATES_RECEIVE_AND_STATUS);
        InterruptKeyRaisesSignal busy;
        ScriptRunner.run(cl.scriptName.c_str(), "");
    } else if (cl.scriptName.empty() && Config.DialerOnStartup) {
        {
            GateHold hold(GATES_RECEIVE_AND_STATUS);
            InterruptKeyRaisesSignal busy;
            (void)PhoneBookScreen();
            if (PendingScript[0])
                ScriptRunner.run(PendingScript, "");
        }
        PendingScript[0] = '\0';
    }
    for (;;) {
        KeyboardGate.Wait();
        int key = HandleKey();
        ScriptRunner.learnKey(key);
    }
}

void Start(void (*body)())
{
    std::thread(body).detach();
}

}

void StartWorkerThreads(const CommandLine &cl)
{
    // The keyboard thread blocks on the console inside KeyboardGate; closing the gate wakes it.
    KeyboardGate.OnReset(ConsoleWakeKeyWait);
    ReceiveGate.Post();
    StatusGate.Post();
    KeyboardGate.Post();
    Start(StatusThread);
    Start(ReceiveThread);
    std::thread(KeyboardThread, cl).detach();
    Start(RepaintThread);
    NormalPriorities();
}
