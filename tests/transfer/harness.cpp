/*
 * Provides the fixtures for the transfer tests: a temporary folder that is removed along with its
 * contents, whole-file reads and writes, seeded pseudo-random contents, a raw pty pair, forked
 * peer programs with a bounded wait, and the engine bound to a single descriptor. A test typically
 * makes a TempDir and opens a PtyPair. It then starts a peer on the slave with SpawnPeer, runs the
 * engine on the master through EngineOnFd, and collects the peer with WaitPeer. EngineOnFd writes
 * the process-wide Config record and attaches its line through XferAttachLine, and its destructor
 * undoes both.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "config/config_record.h"
#include "transfer/line_io.h"
#include "transfer/xfer_settings.h"

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700, so the
    // template must be a writable array and not a string literal.
    char tmpl[] = "/tmp/vr-xfer-XXXXXX";
    path_ = mkdtemp(tmpl);
}

TempDir::~TempDir()
{
    // The path is wrapped in single quotes for the shell, and the whole tree is removed along with
    // anything the test left in it.
    std::string cmd = "rm -rf '" + path_ + "'";
    // A failed removal is ignored, because a destructor has no way to report it.
    if (std::system(cmd.c_str()) != 0) {
    }
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string RandomBytes(size_t n, unsigned seed)
{
    // The same seed always gives the same bytes, so a test can rebuild its expected contents by
    // calling again (Batch() in the lrzsz tests does this).
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    // Each 32-bit draw fills four bytes, lowest byte first. For n = 6, the second draw supplies
    // only bytes 4 and 5, and its top two bytes are discarded.
    for (size_t i = 0; i < n; i += 4) {
        uint32_t v = rng();
        for (size_t k = 0; k < 4 && i + k < n; ++k)
            s[i + k] = char(v >> (8 * k));
    }
    return s;
}

bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> ListDir(const std::string &dir)
{
    std::vector<std::string> names;
    // A missing or unreadable folder gives an empty list rather than an error.
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir returns entries in no fixed order, so sorting makes lists comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

PtyPair::PtyPair()
{
    // O_NOCTTY keeps the master from becoming a controlling terminal. O_CLOEXEC keeps both ends
    // out of exec'd peers unless they are passed by dup2, which clears that flag on the copy.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must succeed before the slave can be opened by the name ptsname
    // returns.
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    // Raw mode on both ends turns off echo, line editing, signal characters and CR/LF translation,
    // so protocol bytes pass through unchanged in both directions.
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
}

pid_t SpawnPeer(const std::vector<std::string> &argv, int fd, const std::string &cwd)
{
    return SpawnPeer(argv, fd, fd, cwd);
}

pid_t SpawnPeer(const std::vector<std::string> &argv, int inFd, int outFd, const std::string &cwd)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Putting the child in a session of its own keeps keys typed on the test's terminal, such
        // as Ctrl-C, from signalling the peer.
        setsid();
        dup2(inFd, 0);
        dup2(outFd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // Exit status 126 means the folder could not be entered, and 127 means the program could
        // not be started, following the shell's convention.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int WaitPeer(pid_t pid, int timeoutSec)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > until) {
            // After the deadline the peer is killed and then reaped with a blocking wait, so no
            // zombie remains; -1 marks the timeout.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

pid_t RunInChild(int (*fn)(void *), void *arg)
{
    pid_t pid = fork();
    // _exit skips the atexit handlers and static destructors copied from the test process, so the
    // child's only effects are those of fn. Its status is fn's result truncated to 0–255.
    if (pid == 0)
        _exit(fn(arg));
    return pid;
}

EngineOnFd::EngineOnFd(int fd, const std::string &downloadDir) : line_(fd)
{
    // snprintf truncates a folder name longer than the fixed DownloadDir field instead of
    // overflowing it.
    std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s", downloadDir.c_str());
    Config.IgnoreCarrier = 0;
    XferAttachLine(&line_);
}

EngineOnFd::~EngineOnFd()
{
    // The line is detached here, before the member line_ is destroyed after this body runs.
    XferAttachLine(nullptr);
    Config.DownloadDir[0] = '\0';
}
