// The built vrmodem run as a child on a pipe of its own in a scratch runtime directory, its
// client end, and a TCP server on loopback for it to dial.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../support/scratch_dir.h"
#include "platform/modem_lines.h"
#include "platform/paths.h"
#include "platform/socket.h"

extern char **environ;

inline std::string ModemBinary() { return std::string(VR_BINARY_DIR) + "/vrmodem"; }

// Runs args (a transfer program) in directory with fd as its standard input and output; the
// pid, or -1.
inline int SpawnOn(int fd, const std::vector<std::string> &args, const std::string &directory)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status of pid, 128 + the signal when a signal ended it.
inline int WaitExit(int pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads from fd until text has come (or the time is up); keeps everything read.
class Reader {
public:
    explicit Reader(int fd = -1) : fd_(fd) {}
    void SetFd(int fd) { fd_ = fd; }
    bool WaitFor(const std::string &text, int ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (seen_.find(text, from_) == std::string::npos) {
            if (!ReadOnce(end))
                return false;
        }
        from_ = seen_.find(text, from_) + text.size();
        return true;
    }
    // Reads until the other end closes; true when it did within ms.
    bool WaitClosed(int ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!closed_)
            if (!ReadOnce(end))
                return closed_;
        return true;
    }
    const std::string &Seen() const { return seen_; }
    std::string Unconsumed() const { return seen_.substr(from_); }

private:
    bool ReadOnce(std::chrono::steady_clock::time_point end)
    {
        if (closed_ || fd_ < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buffer[65536];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        if (n <= 0) {
            closed_ = true;
            return true;
        }
        seen_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    int fd_;
    std::string seen_;
    size_t from_ = 0;
    bool closed_ = false;
};

inline void SendAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN)
            return;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

// A TCP server on 127.0.0.1 that the modem dials.
class LoopbackServer {
public:
    explicit LoopbackServer(int backlog = 4)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(listener_, backlog) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer()
    {
        CloseConnection();
        close(listener_);
    }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits for the modem's connection.
    bool Accept(int ms = 5000)
    {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        CloseConnection();
        connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        reader_ = Reader(connection_);
        return connection_ >= 0;
    }
    void Send(const std::string &data) { SendAll(connection_, data); }
    Reader &Received() { return reader_; }
    int Connection() const { return connection_; }
    void CloseConnection()
    {
        if (connection_ >= 0)
            close(connection_);
        connection_ = -1;
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
    Reader reader_;
};

// A directory entry that dials server without telnet.
inline std::string RawEntry(const LoopbackServer &server, const char *number = "100")
{
    return std::string(number) + "  " + server.Address() + "  raw\n";
}

// vrmodem on the pipe "\PIPE\TESTMODEM" of a scratch runtime directory.
class ModemProcess {
public:
    explicit ModemProcess(const std::string &directoryText = "", std::vector<std::string> extra = {})
        : scratch_("vr-modem-")
    {
        runtime_ = scratch_.Path() + "/run";
        mkdir(runtime_.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        directory_ = scratch_.Path() + "/VRMODEM.DIR";
        if (!directoryText.empty())
            std::ofstream(directory_) << directoryText;
        socketPath_ = PipePath("\\PIPE\\TESTMODEM");
        std::vector<std::string> args = {ModemBinary(), "--pipe", "\\PIPE\\TESTMODEM", "--directory",
                                         directory_, "--board-dir", scratch_.Path() + "/board"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = Start(args);
        // The lines file follows the socket: a loaded machine can show one without the other.
        for (int i = 0; i < 1500 && (!std::filesystem::is_socket(socketPath_) || Lines() < 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ModemProcess()
    {
        Stop();
        unsetenv("XDG_RUNTIME_DIR");
    }
    static int Start(const std::vector<std::string> &args)
    {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
    }
    // Ends the modem with signal; its exit status (128 + signal when the signal killed it).
    int Stop(int signal = SIGTERM)
    {
        if (pid_ <= 0)
            return -1;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    int Pid() const { return pid_; }
    const std::string &SocketPath() const { return socketPath_; }
    const std::string &Scratch() const { return scratch_.Path(); }
    int Lines() const { return ReadModemLines(socketPath_); }
    // The published lines once they are `expected`, else what they are after 10 s: the modem
    // rewrites the file after it has answered, so one read can see the lines before the change.
    int LinesBecome(int expected) const
    {
        int lines = Lines();
        for (int i = 0; i < 1000 && lines != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines = Lines();
        }
        return lines;
    }

private:
    ScratchDir scratch_;
    std::string runtime_, directory_, socketPath_;
    int pid_ = -1;
};

// A program on the modem's pipe.
class ModemClient {
public:
    explicit ModemClient(const std::string &socketPath) : fd_(UnixConnect(socketPath.c_str())), reader_(fd_) {}
    ~ModemClient() { Close(); }
    bool Connected() const { return fd_ >= 0; }
    void Send(const std::string &data) { SendAll(fd_, data); }
    // A command line, answered by result (in words).
    bool Command(const std::string &line, const std::string &result, int ms = 5000)
    {
        Send(line + "\r");
        return reader_.WaitFor(result, ms);
    }
    // "+++" with a guard time of silence on either side (the default S12, one second), then
    // the modem's OK.
    bool Escape(int guardMs = 1000)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(guardMs + 200));
        Send("+++");
        return reader_.WaitFor("OK", guardMs + 5000);
    }
    Reader &Received() { return reader_; }
    int Fd() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    Reader reader_;
};
