// Outgoing TCP connections that never hold up their caller: the name is looked up on a
// thread of its own and each of its addresses is tried with a non-blocking connect.
#pragma once
#include <memory>
#include <string>

struct NameLookup;

class TcpDial {
public:
    enum State { Idle, Resolving, Connecting, Connected, Refused, Unresolved, Unreachable };

    TcpDial() = default;
    TcpDial(const TcpDial &) = delete;
    TcpDial &operator=(const TcpDial &) = delete;
    ~TcpDial() { Cancel(); }

    void Start(const std::string &host, int port);
    // Moves on when PollFd() showed PollEvents(); cheap to call at any time.
    State Step();
    State Current() const { return state_; }
    // What to wait on: the lookup's wake-up (POLLIN) or the connecting socket (POLLOUT).
    int PollFd() const;
    short PollEvents() const;
    // The connected socket (non-blocking, Nagle off); the caller owns it from now on.
    int TakeSocket();
    // Gives up: an unfinished lookup is left to end on its own.
    void Cancel();

private:
    bool TryNextAddress();
    std::shared_ptr<NameLookup> lookup_;
    size_t next_ = 0;
    int socket_ = -1;
    bool sawRefusal_ = false;
    State state_ = Idle;
};
