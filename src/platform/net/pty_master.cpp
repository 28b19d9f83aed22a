/*
 * Creates a pseudo-terminal and returns its master to the caller along with the slave's path, and
 * manages a symbolic link to that path. The link helpers only touch links: PlaceSymlink never
 * replaces another kind of file, and RemoveSymlinkTo leaves alone a link that points elsewhere.
 */
#include "platform/net/pty_master.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int OpenPtyMaster(std::string &slavePath)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return -1;
    char name[PATH_MAX];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return -1;
    }
    // Raw from the start: a program that opens the slave without setting it up gets the bytes
    // as they are, and nothing is echoed back into the modem.
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        close(slave);
    }
    slavePath = name;
    return master;
}

int PtySlaveInUse(int masterFd)
{
    pollfd p{masterFd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return 0;
    // While no process holds the slave open, the master reports POLLHUP. A failed poll also
    // answers 0.
    return (p.revents & POLLHUP) ? 0 : 1;
}

int PlaceSymlink(const std::string &target, const std::string &link)
{
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        if (unlink(link.c_str()) != 0)
            return -1;
    }
    return symlink(target.c_str(), link.c_str());
}

void RemoveSymlinkTo(const std::string &target, const std::string &link)
{
    char buffer[PATH_MAX];
    // One byte is held back for the terminator. A target that fills the buffer is cut short and
    // will not equal target.
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n < 0)
        return;
    buffer[n] = '\0';
    if (target == buffer)
        unlink(link.c_str());
}
