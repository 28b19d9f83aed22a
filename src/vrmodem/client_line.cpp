/*
 * Gives the modem a single client connection, either through a Unix socket at a path or through a
 * pty whose slave is reached by a symbolic link. ServePipe and ServePty call Close first, so only
 * one mode is set up at a time, and Fd reports the descriptor to talk on. In socket mode, Accept
 * keeps the first connection and turns later ones away with a busy message. In pty mode, CheckPty
 * polls whether a program holds the slave. Drop ends the current client but keeps serving.
 */
#include "vrmodem/client_line.h"

#include <cerrno>
#include <cstring>

#include "platform/net/descriptor_io.h"
#include "platform/net/pty_master.h"
#include "platform/net/socket.h"

namespace {
const char BusyMessage[] = "vrmodem: the modem is busy with another program\r\n";
}

std::string ClientLine::ServePipe(const std::string &path)
{
    Close();
    bool inUse = false;
    lock_ = ClaimSocketPath(path.c_str(), inUse);
    // inUse tells apart a path that another process already holds from a system error.
    if (lock_ < 0)
        return inUse ? path + " is already in use" : path + ": " + std::strerror(errno);
    listener_ = UnixListen(path.c_str());
    if (listener_ < 0 || SetNonBlocking(listener_) != 0) {
        std::string error = path + ": " + std::strerror(errno);
        // The claim is released again, so a failed call leaves nothing held.
        ReleaseSocketPath(nullptr, lock_);
        lock_ = -1;
        CloseFd(listener_);
        return error;
    }
    path_ = path;
    return "";
}

std::string ClientLine::ServePty(const std::string &link)
{
    Close();
    master_ = OpenPtyMaster(slavePath_);
    if (master_ < 0)
        return std::string("cannot open a pty: ") + std::strerror(errno);
    if (PlaceSymlink(slavePath_, link) != 0) {
        std::string error = link + ": " +
                            (errno == EEXIST ? "exists and is not a symbolic link" : std::strerror(errno));
        CloseFd(master_);
        return error;
    }
    link_ = link;
    ptyInUse_ = false;
    return "";
}

void ClientLine::Close()
{
    CloseFd(client_);
    if (listener_ >= 0 || lock_ >= 0) {
        CloseFd(listener_);
        ReleaseSocketPath(path_.c_str(), lock_);
        lock_ = -1;
    }
    if (!link_.empty())
        RemoveSymlinkTo(slavePath_, link_);
    link_.clear();
    path_.clear();
    CloseFd(master_);
}

int ClientLine::Fd() const
{
    // In pty mode there is no descriptor to use until a program has the slave open.
    if (master_ >= 0)
        return ptyInUse_ ? master_ : -1;
    return client_;
}

bool ClientLine::Accept()
{
    bool arrived = false;
    for (;;) {
        // The listener is non-blocking, so this loop drains every pending connection and ends when
        // none is left.
        int fd = UnixAccept(listener_);
        if (fd < 0)
            return arrived;
        if (client_ < 0) {
            client_ = fd;
            arrived = true;
            continue;
        }
        (void)WriteSome(fd, BusyMessage, sizeof BusyMessage - 1);
        CloseFd(fd);
    }
}

bool ClientLine::CheckPty()
{
    if (master_ < 0)
        return false;
    bool was = ptyInUse_;
    // Only a result of exactly 1 counts as in use; true is returned only when the slave has just
    // become held.
    ptyInUse_ = PtySlaveInUse(master_) == 1;
    return ptyInUse_ && !was;
}

void ClientLine::Drop()
{
    // In pty mode, Drop closes nothing and only marks the slave as not in use.
    CloseFd(client_);
    ptyInUse_ = false;
}
