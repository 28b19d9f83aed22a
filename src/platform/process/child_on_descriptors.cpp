/*
 * Starts other programs and ends them. StartChildOnDescriptors uses posix_spawnp, with two
 * descriptors duplicated onto standard input and output and standard error on /dev/null.
 * SpawnOnDescriptor forks and calls execv, putting one descriptor on both standard input and
 * output, optionally a second on descriptor 3, and tying the child's life to ours.
 * InitChildSpawnAttributes is shared with the terminal runner. The rest poll, reap or end children
 * by pid, or search PATH.
 */
#include "platform/process/child_on_descriptors.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

void InitChildSpawnAttributes(posix_spawnattr_t &attr)
{
    posix_spawnattr_init(&attr);
    sigset_t defaults, noMask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&noMask);
    // Ignored dispositions survive exec, so SIGINT, SIGQUIT and SIGPIPE are reset to default in
    // the child only.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &noMask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int StartChildOnDescriptors(const char *const argv[], int inFd, int outFd, const char *workDir)
{
    if (!argv || !argv[0] || !*argv[0] || inFd < 0 || outFd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The directory change happens in the child alone; the caller's working directory stays as it
    // is.
    if (workDir)
        posix_spawn_file_actions_addchdir_np(&actions, workDir);

    posix_spawnattr_t attr;
    InitChildSpawnAttributes(attr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv),
                          environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno; callers see only -1.
    return rc == 0 ? pid : -1;
}

int ChildHasEnded(int pid, int *status)
{
    int raw = 0;
    pid_t r;
    do {
        // Retrying on EINTR keeps an interrupted wait from being reported as "not our child".
        r = waitpid(pid, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return 0;
    if (r != pid)
        return -1;
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 0;
    return 1;
}

void KillChild(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int raw;
    // The blocking wait reaps the killed child, so no zombie is left.
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
}

bool ProgramOnPath(const char *name)
{
    const char *path = std::getenv("PATH");
    if (!name || !*name || !path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    // Using <= lets a trailing ':' produce an empty last entry, which means the current directory.
    // For example, "/bin:" checks "/bin/name" and then "./name".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int SpawnOnDescriptor(const std::vector<std::string> &argv, int fd, int extraFd)
{
    if (argv.empty() || fd < 0)
        return -1;
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // The pid is taken before the fork so the child can tell whether its parent died before the
    // death signal was armed.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid < 0 ? -1 : pid;

    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended between fork and prctl, SIGTERM would never come, so the child stops
    // here.
    if (getppid() != parent)
        _exit(127);
    // Dispositions set to ignore and blocked masks survive execv, so SIGPIPE and the mask are
    // reset before it.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // dup2 clears close-on-exec on the copies; the original goes with the exec.
    if (dup2(fd, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0)
        _exit(127);
    constexpr int ExtraSlot = 3;
    // Once copied to 0 and 1, the original is closed unless it is 0 or 1 itself. If it sits at 3,
    // the branches below decide: a different extraFd overwrites it, the same one keeps it, and no
    // extraFd closes it.
    if (fd > STDOUT_FILENO && fd != ExtraSlot)
        close(fd);
    if (extraFd == ExtraSlot) {
        // dup2 onto the same number would leave close-on-exec set, so the flag is cleared directly
        // instead.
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
    // ECHILD, where the child was already reaped or is not ours, also counts as ended.
    return r == pid || (r < 0 && errno == ECHILD);
}

namespace {

bool WaitEnded(int pid, int ms)
{
    // Checks run every 10 ms. With graceMs 25, checks run at 0, 10, 20 and 30, so the wait lasts
    // about 30 ms; with graceMs 0, it checks once.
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
    // The final blocking wait reaps the child after SIGKILL.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
