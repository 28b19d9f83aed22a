/*
 * RunChildProcess spawns a program on the inherited terminal and blocks until it ends. Meanwhile
 * the parent ignores SIGINT and SIGQUIT, while the shared spawn attributes give the child their
 * default actions. TerminalSay and TerminalWaitKey act only when standard output or standard input
 * is a terminal. ShellQuote and BlockBrokenPipeSignalOnThisThread are independent helpers.
 */
#include "platform/process/child_on_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/process/child_on_descriptors.h"

extern char **environ;

int RunChildProcess(const char *const argv[])
{
    if (!argv || !argv[0] || !*argv[0])
        return -1;

    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The old actions are put back after the wait on every path, including a failed spawn.
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    posix_spawnattr_t attr;
    InitChildSpawnAttributes(attr);

    pid_t pid = -1;
    // With no file actions, the child inherits the terminal and every other descriptor as they
    // are.
    int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attr);

    int result = -1;
    if (rc == 0) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        // If waitpid fails for a reason other than EINTR, the result stays -1.
        if (done == pid)
            result = WIFEXITED(status) ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

void TerminalSay(const char *text)
{
    if (!text || !isatty(STDOUT_FILENO))
        return;
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero write or any other error ends the output, possibly part way through the text.
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void TerminalWaitKey()
{
    if (!isatty(STDIN_FILENO))
        return;
    termios saved {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    termios raw = saved;
    // Without ICANON and ECHO, and with VMIN 1, read returns after a single byte with no Enter and
    // nothing shown.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // Keys typed before the prompt do not count as the answer.
    tcflush(STDIN_FILENO, TCIFLUSH);
    char c;
    while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    // A key that sends a sequence (an arrow) leaves nothing behind for the session.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

std::string ShellQuote(const char *text)
{
    std::string quoted = "'";
    for (const char *p = text ? text : ""; *p; p++) {
        // For example, it's becomes 'it'\''s'.
        if (*p == '\'')
            quoted += "'\\''";
        else
            quoted += *p;
    }
    return quoted + "'";
}

void BlockBrokenPipeSignalOnThisThread()
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask applies to the calling thread only; other threads keep the process's SIGPIPE
    // handling.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}
