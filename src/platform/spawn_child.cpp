/*
 * Starts a helper whose standard input and output are one descriptor, checks for its end without
 * blocking, and ends it in stages. SpawnOnDescriptor forks and execs, and ChildEnded polls waitpid
 * with WNOHANG. EndChild uses WaitEnded for a grace period before SIGTERM and another before
 * SIGKILL, then reaps the child with a blocking waitpid.
 */
#include "platform/spawn_child.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

int SpawnOnDescriptor(const std::vector<std::string> &argv, int fd, int extraFd)
{
    if (argv.empty() || fd < 0)
        return -1;
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid < 0 ? -1 : pid;

    // The child gets SIGTERM when the parent dies; comparing getppid with the PID taken before the
    // fork catches a parent that died before prctl ran.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    // Ignored dispositions and the signal mask carry across exec, so SIGPIPE and the mask are
    // reset here.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // dup2 clears close-on-exec on the copies; the original goes with the exec.
    if (dup2(fd, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0)
        _exit(127);
    constexpr int ExtraSlot = 3;
    // The original is closed unless it is already 0 or 1, or is slot 3, which the branches below
    // keep or close.
    if (fd > STDOUT_FILENO && fd != ExtraSlot)
        close(fd);
    // An extraFd already at 3 only needs close-on-exec cleared, because dup2 onto the same number
    // would leave the flag set.
    if (extraFd == ExtraSlot) {
        if (fcntl(extraFd, F_SETFD, 0) < 0)
            _exit(127);
    } else if (extraFd >= 0) {
        if (dup2(extraFd, ExtraSlot) < 0)
            _exit(127);
    } else if (fd == ExtraSlot) {
        close(fd);
    }
    execv(args[0], args.data());
    _exit(127);
}

bool ChildEnded(int pid)
{
    if (pid <= 0)
        return true;
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // An r of 0 means the child is still running; ECHILD means there is no such child to wait for,
    // which counts as ended.
    return r == pid || (r < 0 && errno == ECHILD);
}

namespace {

bool WaitEnded(int pid, int ms)
{
    // Checks every 10 ms, so the wait runs up to ms rounded up to the next 10 ms step, plus the
    // time each check takes.
    for (int waited = 0;; waited += 10) {
        if (ChildEnded(pid))
            return true;
        if (waited >= ms)
            return false;
        timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

}

void EndChild(int pid, int graceMs)
{
    if (pid <= 0 || WaitEnded(pid, graceMs))
        return;
    kill(pid, SIGTERM);
    if (WaitEnded(pid, graceMs))
        return;
    kill(pid, SIGKILL);
    int status;
    // Waits without a timeout after SIGKILL and retries on EINTR, so the child is reaped before
    // EndChild returns.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
