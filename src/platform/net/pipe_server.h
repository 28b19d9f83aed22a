// Server end of an outbound local pipe: a Unix-domain stream socket that accepts one client
// at a time. While a client is connected the listening socket is closed, so a second client
// cannot connect until the first has gone.
//
// One server per path: the server holds a lock on "<path>.lock" for its whole life, so a second
// program never takes over the socket of a live one; a socket left by one that was killed is
// replaced.
#pragma once
#include <cstddef>
#include <string>

enum PipeState { PIPE_STATE_LISTENING = 2, PIPE_STATE_CONNECTED = 3, PIPE_STATE_CLOSING = 4 };

class PipeServer {
public:
    ~PipeServer();
    // Binds the socket at path (replacing a stale socket file); false on failure, and InUse()
    // when another live server has the path.
    bool Create(const std::string &path);
    bool InUse() const { return inUse_; }
    // Accepts a waiting client without blocking; true when one is now connected.
    bool Connect();
    // PIPE_STATE_CONNECTED while the client is there, PIPE_STATE_CLOSING once it has gone (or
    // has sent more than MaxClientBytes).
    int Peek();
    // Drops the client and listens again.
    void Disconnect();
    // Writes without blocking and without SIGPIPE; the count written, or -1.
    long Write(const void *data, size_t length);
    // Waits up to ms until the connected client can take more; false on time-out.
    bool WaitWritable(int ms);
    // The descriptor that shows a client arriving or the connected one going.
    int EventFd() const { return client_ >= 0 ? client_ : listener_; }
    // Waits up to ms for an event on eventFd (EventFd, taken while the server was not being
    // changed) or on extraFd; false on time-out.
    static bool WaitEvent(int eventFd, int ms, int extraFd = -1);
    int ClientFd() const { return client_; }
    bool Listening() const { return listener_ >= 0; }
    // What a client may send (and have thrown away) before it is dropped.
    static constexpr long MaxClientBytes = 65536;
    // Drops the client and the listener and removes the socket and lock files this server made.
    void Close();

private:
    bool Listen();
    bool TakePath();
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    long received_ = 0;
    int lock_ = -1;
    bool inUse_ = false;
};
