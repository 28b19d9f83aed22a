/*
 * Starts an outgoing TCP connection without blocking its caller. Start makes a shared lookup
 * record with a wake-up pipe and detaches a thread that resolves the host, fills in the addresses
 * and writes one byte to the pipe. The caller waits on PollFd() for PollEvents() and calls Step().
 * Once the lookup is done, Step tries the addresses in order with non-blocking connects, going
 * from Resolving through Connecting to Connected, or ending in Refused, Unresolved or Unreachable.
 * TakeSocket hands the socket over and Cancel gives up; both drop only this side's reference to
 * the lookup record.
 */
#include "platform/net/tcp_dial.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Shared by the dial and its lookup thread; whichever lets go last frees it.
struct NameLookup {
    std::mutex mutex;
    bool done = false;
    bool failed = false;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    int wakeRead = -1, wakeWrite = -1;
    ~NameLookup()
    {
        if (wakeRead >= 0)
            close(wakeRead);
        if (wakeWrite >= 0)
            close(wakeWrite);
    }
};

namespace {

void LookUp(std::shared_ptr<NameLookup> lookup, std::string host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    std::string service = std::to_string(port);
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // The lock is taken only after getaddrinfo returns, so the slow lookup never holds the mutex
    // that Step checks.
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->done = true;
    // Failure here only means getaddrinfo gave nothing. If every entry is skipped below, the
    // result is done, not failed, with an empty list, and TryNextAddress then ends in Unreachable.
    lookup->failed = rc != 0 || !found;
    for (addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, a->ai_addrlen);
        lookup->addresses.push_back(s);
        lookup->lengths.push_back(a->ai_addrlen);
    }
    if (found)
        freeaddrinfo(found);
    char one = 1;
    (void)!write(lookup->wakeWrite, &one, 1);
}

}

void TcpDial::Start(const std::string &host, int port)
{
    // A second Start first drops the previous socket and lookup; an older thread still holds its
    // own reference to its record.
    Cancel();
    auto lookup = std::make_shared<NameLookup>();
    int wake[2];
    // Without the pipe nothing could wake the caller, so no thread is started.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        state_ = Unreachable;
        return;
    }
    lookup->wakeRead = wake[0];
    lookup->wakeWrite = wake[1];
    lookup_ = lookup;
    next_ = 0;
    sawRefusal_ = false;
    state_ = Resolving;
    // The thread gets its own shared_ptr plus copies of host and port, so it may outlive both this
    // call and a Cancel.
    std::thread(LookUp, lookup, host, port).detach();
}

bool TcpDial::TryNextAddress()
{
    while (next_ < lookup_->addresses.size()) {
        const sockaddr_storage &address = lookup_->addresses[next_];
        socklen_t length = lookup_->lengths[next_];
        // next_ is advanced before connecting, so a failed address is never tried twice.
        ++next_;
        int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int r = connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
        // r == 0 is an immediate connect; EINPROGRESS is finished later in Step through SO_ERROR.
        if (r == 0 || errno == EINPROGRESS) {
            socket_ = fd;
            state_ = r == 0 ? Connected : Connecting;
            return true;
        }
        if (errno == ECONNREFUSED)
            sawRefusal_ = true;
        close(fd);
    }
    // Refused is reported only when at least one address refused. For example, an IPv6 address
    // that is unreachable followed by an IPv4 address that refuses gives Refused; if neither
    // refuses, the result is Unreachable.
    state_ = sawRefusal_ ? Refused : Unreachable;
    return false;
}

TcpDial::State TcpDial::Step()
{
    if (state_ == Resolving) {
        // The lookup thread writes done, failed and the vectors under this mutex.
        std::lock_guard<std::mutex> lock(lookup_->mutex);
        if (!lookup_->done)
            return state_;
        if (lookup_->failed) {
            state_ = Unresolved;
            return state_;
        }
        TryNextAddress();
    }
    // A failed socket moves on to the next address, which may connect at once, fail, or still be
    // pending. The zero-timeout poll stops the loop while the socket is not yet writable.
    while (state_ == Connecting) {
        pollfd p{socket_, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0)
            break;
        int error = 0;
        socklen_t length = sizeof error;
        // For a non-blocking connect, SO_ERROR holds its outcome once the socket turns writable.
        if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error == 0) {
            state_ = Connected;
            break;
        }
        if (error == ECONNREFUSED)
            sawRefusal_ = true;
        close(socket_);
        socket_ = -1;
        TryNextAddress();
    }
    // This runs on every Step while the state is Connected and the socket has not been taken;
    // setting the option again changes nothing.
    if (state_ == Connected && socket_ >= 0) {
        int on = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return state_;
}

int TcpDial::PollFd() const
{
    if (state_ == Resolving)
        return lookup_->wakeRead;
    return state_ == Connecting ? socket_ : -1;
}

short TcpDial::PollEvents() const
{
    return state_ == Resolving ? POLLIN : state_ == Connecting ? POLLOUT : 0;
}

int TcpDial::TakeSocket()
{
    if (state_ != Connected)
        return -1;
    int fd = socket_;
    socket_ = -1;
    // socket_ becomes -1 so that a later Cancel or the destructor leaves the caller's descriptor
    // alone.
    state_ = Idle;
    lookup_.reset();
    return fd;
}

void TcpDial::Cancel()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
    // The last owner of the record, whether this object or the lookup thread, closes the pipe in
    // ~NameLookup.
    lookup_.reset();
    state_ = Idle;
}
