#include "platform/process_control.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int signalWrite = -1;

void OnEndSignal(int signal)
{
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(signalWrite, &byte, 1);
    errno = saved;
}

}

int EndWithParent()
{
    pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return -1;
    // The parent may have gone before the request took effect: we were handed on to init.
    return getppid() != parent ? 1 : 0;
}

void LeaveKeyboardSignalsToParent()
{
    // Fails only when we lead a group or a session already, which keeps them away as well.
    (void)setpgid(0, 0);
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void MakeFilesPrivate() { umask(077); }

int CatchEndSignals()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    signalWrite = fds[1];
    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
    return fds[0];
}

int TakeEndSignal(int fd)
{
    unsigned char byte;
    return read(fd, &byte, 1) == 1 ? byte : 0;
}
