// Shared pieces of the transfer tests: temporary folders, files, pty pairs, lrzsz peers,
// and the engine attached to a descriptor.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transfer/xfer_line.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
std::string RandomBytes(size_t n, unsigned seed);
bool FileExists(const std::string &path);
std::vector<std::string> ListDir(const std::string &dir);

// A pty pair in raw mode: the master is ours, the slave goes to a peer program.
struct PtyPair {
    int master = -1;
    int slave = -1;
    PtyPair();
    ~PtyPair();
};

// Starts argv with stdin and stdout on fd, in folder cwd; stderr to /dev/null.
pid_t SpawnPeer(const std::vector<std::string> &argv, int fd, const std::string &cwd);
// The same with stdin on inFd and stdout on outFd.
pid_t SpawnPeer(const std::vector<std::string> &argv, int inFd, int outFd, const std::string &cwd);
// Exit status of the peer, or -1 when it had to be killed after timeoutSec.
int WaitPeer(pid_t pid, int timeoutSec);

// Runs fn in a child process (a second engine); returns its pid. The child exits with fn's result.
pid_t RunInChild(int (*fn)(void *), void *arg);

// The engine on a descriptor for the length of a test: line attached, downloads into dir.
class EngineOnFd {
public:
    EngineOnFd(int fd, const std::string &downloadDir);
    ~EngineOnFd();
    FdLine &Line() { return line_; }

private:
    FdLine line_;
};
