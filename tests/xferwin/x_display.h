// A private X server (Xvfb) and the child programs a window test runs on it.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts argv with stdout into a pipe (outFd) when asked; -1 when it cannot be run. A program
// on a line (lineFd) reads and writes that line in a session of its own, from directory cwd.
inline pid_t SpawnProgram(const std::vector<std::string> &argv, int *outFd = nullptr,
                          int keepFd = -1, int lineFd = -1, const std::string &cwd = "")
{
    int out[2] = {-1, -1};
    if (outFd && pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (outFd) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
        }
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (lineFd >= 0) {
            setsid();
            dup2(lineFd, 0);
            dup2(lineFd, 1);
            dup2(devnull, 2);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (outFd) {
        close(out[1]);
        *outFd = out[0];
    }
    return pid;
}

// Waits up to ms for pid to end; its exit status, or -1 when it is still running.
inline int WaitExit(pid_t pid, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

inline void StopProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 3000) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Stops its child when the test leaves, by an assertion too, so readers of its output end.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() { StopProgram(pid); }
};

// Xvfb on a display number it picks itself; Display() is "" when none could be started.
class XDisplay {
public:
    XDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = SpawnProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "640x400x24", "-nolisten", "tcp"},
                            nullptr, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid_ > 0 && !number.empty())
            display_ = ":" + number;
    }
    ~XDisplay() { StopProgram(pid_); }
    const std::string &Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Collects a child's output on a thread of its own.
class OutputReader {
public:
    explicit OutputReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~OutputReader()
    {
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    // Everything the child wrote, once it has closed its output.
    std::string All()
    {
        if (thread_.joinable())
            thread_.join();
        return text_;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    void Run()
    {
        char block[4096];
        ssize_t n;
        while ((n = read(fd_, block, sizeof block)) > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            text_.append(block, static_cast<size_t>(n));
        }
    }
    int fd_;
    std::mutex mutex_;
    std::string text_;
    std::thread thread_;
};
