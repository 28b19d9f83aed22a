#include "loopback_telnet_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "vrmodem/telnet.h"

// send may take only part of the string, so it loops; MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE, and EINTR retries.
bool SendWhole(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

namespace {

// A stuck peer fails the test instead of hanging it.
constexpr int QUIET_LIMIT_MS = 20000;

// False on a timeout after QUIET_LIMIT_MS as well as on an error.
bool WaitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, QUIET_LIMIT_MS);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// Each IAC byte is sent twice so the client reads it as data, not as the start of a command.
std::string Doubled(const std::string &s)
{
    std::string out;
    for (char c : s) {
        out += c;
        if (uint8_t(c) == TELNET_IAC) out += c;
    }
    return out;
}

// Only verbs from WILL upward reach Negotiate, so the default covers DONT.
const char *VerbName(uint8_t verb)
{
    switch (verb) {
    case TELNET_WILL: return "WILL";
    case TELNET_WONT: return "WONT";
    case TELNET_DO: return "DO";
    default: return "DONT";
    }
}

}  // namespace

LoopbackTelnetServer::LoopbackTelnetServer(std::string payload, size_t echoBytes)
    : payload_(std::move(payload)), echoBytes_(echoBytes)
{
    Listen();
}

LoopbackTelnetServer::LoopbackTelnetServer(int relayFd) : echoBytes_(0), relayFd_(relayFd)
{
    Listen();
}

void LoopbackTelnetServer::Listen()
{
    // The zeroed address has port 0, so bind lets the kernel choose a port and getsockname reads
    // it back; a backlog of 1 is enough for the single client.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        // No thread starts on this path, so Port stays 0 and Join has nothing to wait for.
        failure_ = "cannot listen on 127.0.0.1";
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

// The thread is joined first so the sockets are not closed while Serve still uses them.
LoopbackTelnetServer::~LoopbackTelnetServer()
{
    Join();
    if (listener_ >= 0) close(listener_);
    if (relayFd_ >= 0) close(relayFd_);
}

void LoopbackTelnetServer::Join()
{
    if (thread_.joinable()) thread_.join();
}

void LoopbackTelnetServer::Serve()
{
    // Waiting with a limit instead of blocking in accept turns a client that never connects into a
    // failure.
    if (!WaitReadable(listener_)) {
        failure_ = "no client connected";
        return;
    }
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        failure_ = "accept failed";
        return;
    }
    // A more specific failure that Converse already stored is kept.
    if (!Converse(fd) && failure_.empty()) failure_ = "the client went away early";
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// Binary both ways and the window size known: the board's part of the call can begin.
bool LoopbackTelnetServer::Ready() const
{
    return us_[TELNET_OPT_BINARY] == Yes && him_[TELNET_OPT_BINARY] == Yes && sizeReceived_;
}

// What the relayed program wrote goes to the client, IAC doubled.
bool LoopbackTelnetServer::Relay(int fd, bool &ended)
{
    // A read of 0 or an error means the program closed its end: ended is set and true is returned,
    // so Converse ends with success.
    char buf[4096];
    ssize_t n = read(relayFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        ended = true;
        return true;
    }
    return SendWhole(fd, Doubled(std::string(buf, size_t(n))));
}

bool LoopbackTelnetServer::Converse(int fd)
{
    std::string out;
    // WantYes marks the options the server has asked for; when the client agrees, Negotiate sets
    // Yes without replying.
    us_[TELNET_OPT_ECHO] = us_[TELNET_OPT_SGA] = WantYes;
    him_[TELNET_OPT_BINARY] = him_[TELNET_OPT_NAWS] = WantYes;
    for (uint8_t option : {TELNET_OPT_ECHO, TELNET_OPT_SGA})
        out += std::string{char(TELNET_IAC), char(TELNET_WILL), char(option)};
    for (uint8_t option : {TELNET_OPT_BINARY, TELNET_OPT_NAWS})
        out += std::string{char(TELNET_IAC), char(TELNET_DO), char(option)};
    if (!SendWhole(fd, out)) return false;

    // parse, verb, sbOption and sb live outside the loop, so a command split across two recv calls
    // is still decoded.
    enum { Data, Iac, Verb, SbOption, Sb, SbIac } parse = Data;
    uint8_t verb = 0, sbOption = 0;
    std::string sb;
    bool payloadSent = false;
    const bool relaying = relayFd_ >= 0;
    for (;;) {
        // In echo mode the conversation ends once the payload is out and echoBytes bytes have been
        // echoed; with echoBytes 0 it ends on the pass after the payload went.
        if (!relaying && payloadSent && echoed_.size() >= echoBytes_) return true;
        // Before Ready the relay socket is polled for no events, so the program's output waits
        // until negotiation is done.
        pollfd p[2] = {{fd, POLLIN, 0}, {relayFd_, short(Ready() ? POLLIN : 0), 0}};
        int r = poll(p, relaying ? 2 : 1, QUIET_LIMIT_MS);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            failure_ = "the call fell silent";
            return false;
        }
        if (relaying && Ready() && p[1].revents) {
            bool ended = false;
            if (!Relay(fd, ended)) return false;
            if (ended) return true;
        }
        if (!p[0].revents) continue;
        uint8_t buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // The client closing the connection counts as success only when relaying.
        if (n <= 0) return relaying;
        out.clear();
        std::string data;
        for (ssize_t i = 0; i < n; ++i) {
            uint8_t b = buf[i];
            switch (parse) {
            case Data:
                if (b == TELNET_IAC) {
                    parse = Iac;
                } else if (!(crFromClient_ && b == 0)) {
                    data += char(b);
                }
                // Outside binary the client ends a bare CR with a NUL that is not data.
                crFromClient_ = b == '\r' && him_[TELNET_OPT_BINARY] != Yes;
                break;
            case Iac:
                parse = Data;
                if (b == TELNET_IAC) {
                    data += char(b);
                    crFromClient_ = false;
                } else if (b >= TELNET_WILL) {
                    verb = b;
                    parse = Verb;
                } else if (b == TELNET_SB) {
                    parse = SbOption;
                }
                break;
            case Verb:
                parse = Data;
                Negotiate(verb, b, out);
                break;
            case SbOption:
                sbOption = b;
                sb.clear();
                parse = Sb;
                break;
            case Sb:
                if (b == TELNET_IAC) parse = SbIac;
                else sb += char(b);
                break;
            // Inside a subnegotiation IAC IAC adds one IAC byte; IAC followed by any byte but SE
            // keeps that byte as well.
            case SbIac:
                if (b == TELNET_SE) {
                    Subnegotiation(sbOption, sb);
                    parse = Data;
                } else {
                    sb += char(b);
                    parse = Sb;
                }
                break;
            }
        }
        // The payload goes out in the same write as the replies just made, so the client reads the
        // replies first.
        if (!relaying && !payloadSent && Ready()) {
            out += Doubled(payload_);
            payloadSent = true;
        }
        if (relaying) {
            // The client's data goes to the program as decoded, without doubling, and nothing is
            // echoed.
            if (!SendWhole(fd, out) || !SendWhole(relayFd_, data)) return false;
            continue;
        }
        echoed_ += data;
        out += Doubled(data);
        if (!SendWhole(fd, out)) return false;
    }
}

// The server side of RFC 1143: only a change of state is answered.
void LoopbackTelnetServer::Negotiate(uint8_t verb, uint8_t option, std::string &out)
{
    received_.push_back(std::string(VerbName(verb)) + " " + std::to_string(option));
    // ours is true when the client speaks of the server's side of the option (DO, DONT). From No
    // the server agrees only to binary on its own side and to suppress-go-ahead on the client's:
    // DO 0 gets WILL 0, WILL 3 gets DO 3, WILL 1 gets DONT 1.
    bool ours = verb == TELNET_DO || verb == TELNET_DONT;
    bool enable = verb == TELNET_WILL || verb == TELNET_DO;
    State &state = ours ? us_[option] : him_[option];
    bool wanted = ours ? option == TELNET_OPT_BINARY : option == TELNET_OPT_SGA;
    auto send = [&](uint8_t v) { out += std::string{char(TELNET_IAC), char(v), char(option)}; };
    if (enable && state == No) {
        if (wanted) state = Yes;
        send(wanted ? (ours ? TELNET_WILL : TELNET_DO) : (ours ? TELNET_WONT : TELNET_DONT));
    } else if (enable) {
        state = Yes;
    } else if (state == Yes) {
        state = No;
        send(ours ? TELNET_WONT : TELNET_DONT);
    } else {
        state = No;
    }
}

// A NAWS payload has four bytes, width and height two bytes each, as in "SB 31 0 80 0 24"; any
// other length is recorded but does not count as a size.
void LoopbackTelnetServer::Subnegotiation(uint8_t option, const std::string &payload)
{
    std::string text = "SB " + std::to_string(option);
    for (char c : payload) text += " " + std::to_string(uint8_t(c));
    received_.push_back(text);
    if (option == TELNET_OPT_NAWS && payload.size() == 4) sizeReceived_ = true;
}
