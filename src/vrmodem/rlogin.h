// The client side of an RLogin connection: the start message, the server's one-byte answer,
// and the window size the server asks for with an urgent byte. Data is binary both ways.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class RloginClient {
public:
    RloginClient(std::string localUser, std::string remoteUser, std::string terminalType,
                 long speed, int rows, int columns);

    // NUL, local user, NUL, remote user, NUL, "terminal/speed", NUL: what starts the call.
    std::string StartMessage() const;
    // What the server sent; its data for the terminal is appended to toTerminal. The server's
    // first byte is its answer to the start message (NUL: accepted) and is not data.
    void FromNetwork(const uint8_t *bytes, size_t n, std::string &toTerminal);
    // An urgent byte from the server: a window-size request (0x80) puts the size message on
    // reply; the flow-control and flush bits need nothing of a terminal program.
    void Urgent(uint8_t byte, std::string &reply) const;
    bool Answered() const { return answered_; }

private:
    std::string localUser_, remoteUser_, terminalType_;
    long speed_;
    int rows_, columns_;
    bool answered_ = false;
};
