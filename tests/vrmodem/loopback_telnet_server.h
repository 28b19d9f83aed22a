// A telnet server on 127.0.0.1 for the tests, negotiating as a board does: it offers to echo
// and to suppress go-ahead, asks for binary from the client and for its window size. Once the
// client has agreed to binary both ways and sent its size, it either sends a payload (IAC
// doubled), echoes every data byte it receives until it has echoed the number asked for and
// closes; or it relays the data between the client and a program on relayFd (a transfer
// program, say) until either ends. It takes one connection, in a thread of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Sends all of s on a socket; false when the peer went away.
bool SendWhole(int fd, const std::string &s);

class LoopbackTelnetServer {
public:
    LoopbackTelnetServer(std::string payload, size_t echoBytes);
    explicit LoopbackTelnetServer(int relayFd);   // a socket; the server closes it
    ~LoopbackTelnetServer();

    int Port() const { return port_; }

    // Waits for the thread to end. What the client sent can be read afterwards.
    void Join();

    // Negotiation received from the client in order: "DO 0", "WILL 31", "SB 31 0 80 0 24"...
    const std::vector<std::string> &Received() const { return received_; }
    const std::string &Echoed() const { return echoed_; }
    const std::string &Failure() const { return failure_; }   // "" when all went well

    // What a sound client answers this server: its own offers, consent to the server's echo
    // and one window size; an answer to an answer would be a loop.
    static std::vector<std::string> ExpectedFromClient(int rows)
    {
        return {"WILL 0", "DO 0", "DO 3", "WILL 3", "WILL 31", "DO 1",
                "SB 31 0 80 0 " + std::to_string(rows)};
    }

private:
    enum State : uint8_t { No, Yes, WantYes };
    void Listen();
    void Serve();
    bool Converse(int fd);
    bool Ready() const;
    bool Relay(int fd, bool &ended);
    void Negotiate(uint8_t verb, uint8_t option, std::string &out);
    void Subnegotiation(uint8_t option, const std::string &payload);

    std::string payload_;
    size_t echoBytes_;
    int relayFd_ = -1;
    int listener_ = -1, port_ = 0;
    State us_[256] = {}, him_[256] = {};
    bool sizeReceived_ = false;
    bool crFromClient_ = false;   // the last data byte was a CR, outside binary
    std::vector<std::string> received_;
    std::string echoed_, failure_;
    std::thread thread_;
};
