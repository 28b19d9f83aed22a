#include "platform/net/pipe_server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/net/socket.h"

PipeServer::~PipeServer()
{
    Close();
}

bool PipeServer::Create(const std::string &path)
{
    Close();
    path_ = path;
    return Listen();
}

// Takes the lock of the path, or finds another live server there; true when the path is ours.
bool PipeServer::TakePath()
{
    if (lock_ >= 0)
        return true;
    std::string lockPath = path_ + ".lock";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        inUse_ = errno == EWOULDBLOCK;
        close(fd);
        return false;
    }
    // A server that keeps no lock may still be listening there: ask it.
    struct stat st{};
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        int probe = UnixConnect(path_.c_str());
        if (probe >= 0) {
            close(probe);
            inUse_ = true;
            close(fd);
            return false;
        }
    }
    inUse_ = false;
    lock_ = fd;
    return true;
}

bool PipeServer::Listen()
{
    sockaddr_un addr{};
    if (path_.empty() || path_.size() >= sizeof addr.sun_path)
        return false;
    if (!TakePath())
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    // Only a socket file may be replaced: a stale one left by a copy that was killed.
    struct stat st{};
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path_.c_str());
    mode_t old = umask(077);
    int bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || listen(fd, 1) != 0) {
        close(fd);
        return false;
    }
    listener_ = fd;
    return true;
}

bool PipeServer::Connect()
{
    if (client_ >= 0)
        return true;
    if (listener_ < 0 && !Listen())
        return false;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    client_ = fd;
    received_ = 0;
    // One instance: nobody else can connect while this client is served.
    close(listener_);
    listener_ = -1;
    unlink(path_.c_str());
    return true;
}

int PipeServer::Peek()
{
    if (client_ < 0)
        return PIPE_STATE_LISTENING;
    pollfd p{client_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return PIPE_STATE_CLOSING;
        char c;
        long n = recv(client_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return PIPE_STATE_CLOSING;
        if (n > 0) {
            // The client is not meant to write. What it sends is read in large blocks and thrown
            // away; one that keeps sending is no progress window and is dropped.
            static char sink[65536];
            long got;
            while ((got = recv(client_, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
                received_ += got;
                if (received_ > MaxClientBytes)
                    return PIPE_STATE_CLOSING;
            }
        }
    }
    return PIPE_STATE_CONNECTED;
}

void PipeServer::Disconnect()
{
    if (client_ >= 0)
        close(client_);
    client_ = -1;
    if (listener_ < 0)
        Listen();
}

long PipeServer::Write(const void *data, size_t length)
{
    if (client_ < 0)
        return -1;
    long n = send(client_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    return n;
}

bool PipeServer::WaitWritable(int ms)
{
    if (client_ < 0)
        return false;
    pollfd p{client_, POLLOUT, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLOUT);
}

bool PipeServer::WaitEvent(int eventFd, int ms, int extraFd)
{
    pollfd p[2];
    int count = 0;
    if (eventFd >= 0)
        p[count++] = {eventFd, POLLIN, 0};
    if (extraFd >= 0)
        p[count++] = {extraFd, POLLIN, 0};
    int r = poll(p, count, ms);
    return r > 0;
}

void PipeServer::Close()
{
    if (client_ >= 0)
        close(client_);
    client_ = -1;
    if (listener_ >= 0) {
        close(listener_);
        unlink(path_.c_str());
    }
    listener_ = -1;
    if (lock_ >= 0) {
        unlink((path_ + ".lock").c_str());
        close(lock_);
    }
    lock_ = -1;
    inUse_ = false;
    path_.clear();  // closed for good: no later Connect listens again
}
