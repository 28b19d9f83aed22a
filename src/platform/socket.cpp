/*
 * Wraps Unix-domain stream sockets: connecting, listening on a path, accepting, and claiming a
 * socket path. ClaimSocketPath holds an flock on "<path>.lock" and probes the path for a live
 * server. ReleaseSocketPath later removes the socket and the lock file and closes the lock
 * descriptor. ReadUrgentByte takes a pending out-of-band byte without blocking.
 */
#include "platform/socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool FillAddress(const char *path, sockaddr_un &addr)
{
    // Rejects null, empty, and any path that does not fit in sun_path together with its
    // terminating NUL.
    if (!path || !*path || std::strlen(path) >= sizeof addr.sun_path)
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    return true;
}

}

int UnixConnect(const char *path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int r;
    do {
        r = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int UnixListen(const char *path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    struct stat st;
    // Only an existing socket file is removed; lstat keeps a symbolic link at path from counting
    // as a socket.
    if (lstat(path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return -1;
        unlink(path);
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int UnixAccept(int listenFd)
{
    int fd;
    do {
        // Retried only on EINTR; any other failure returns -1.
        fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int StreamSocketPair(int fds[2])
{
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
}

int ClaimSocketPath(const char *path, bool &inUse)
{
    inUse = false;
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    std::string lockPath = std::string(path) + ".lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return -1;
    // LOCK_NB makes flock fail at once; only EWOULDBLOCK, meaning another process holds the lock,
    // sets inUse.
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        inUse = errno == EWOULDBLOCK;
        close(lock);
        return -1;
    }
    // A server that takes no lock may still be answering there.
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode)) {
        // A successful connect means something is accepting at path, so the claim fails even
        // though the lock was free.
        int probe = UnixConnect(path);
        if (probe >= 0) {
            close(probe);
            inUse = true;
            close(lock);
            return -1;
        }
    }
    // The descriptor must stay open: closing it drops the flock and lets another process claim the
    // path.
    return lock;
}

void ReleaseSocketPath(const char *path, int lockFd)
{
    struct stat st;
    // Only a socket is unlinked, so a regular file at path is left alone.
    if (path && lstat(path, &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path);
    if (lockFd >= 0) {
        if (path)
            unlink((std::string(path) + ".lock").c_str());
        close(lockFd);
    }
}

int ReadUrgentByte(int fd, unsigned char &byte)
{
    // MSG_DONTWAIT makes this one read non-blocking whatever the descriptor's mode.
    long n = recv(fd, &byte, 1, MSG_OOB | MSG_DONTWAIT);
    if (n == 1)
        return 1;
    // EINVAL: no urgent byte is pending (or it was already read).
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL) ? 0 : -1;
}
