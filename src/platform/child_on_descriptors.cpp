/*
 * Starts, polls and kills child processes through posix_spawnp and waitpid, and checks whether a
 * program is on PATH. A child is started on two descriptors, polled with ChildHasEnded without
 * blocking, and can be ended with KillChild, which also reaps it.
 */
#include "platform/child_on_descriptors.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/spawn_defaults.h"

extern char **environ;

int StartChildOnDescriptors(const char *const argv[], int inFd, int outFd, const char *workDir)
{
    // An empty program name or a negative descriptor is refused before anything is spawned.
    if (!argv || !argv[0] || !*argv[0] || inFd < 0 || outFd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The directory change is a spawn action, so it happens in the child only and the caller's
    // working directory stays the same.
    if (workDir)
        posix_spawn_file_actions_addchdir_np(&actions, workDir);

    posix_spawnattr_t attr;
    InitChildSpawnAttributes(attr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv),
                          environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than -1, so any failure is mapped to -1 here.
    return rc == 0 ? pid : -1;
}

int ChildHasEnded(int pid, int *status)
{
    int raw = 0;
    pid_t r;
    do {
        // The wait is retried on EINTR; with WNOHANG it returns 0 while the child still runs.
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
    // This blocks until the killed child is reaped, retrying on EINTR.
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
    // Using <= lets an empty last entry count: "/usr/bin:" checks "./name" after "/usr/bin/name".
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
