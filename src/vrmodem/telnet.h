// The telnet client of a call: option negotiation and the data encoding, without any I/O.
// The modem loop passes what the network sends through FromNetwork and what the client types
// through ToNetwork, and writes out what they return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TelnetClient {
public:
    explicit TelnetClient(int rows = 24, int columns = 80);

    // What we offer as the call opens (binary both ways, suppress go-ahead, window size).
    std::string Greeting();

    // Bytes from the network. Plain data for the client is appended to data; answers to the
    // server's negotiation are appended to reply, to be sent back to the network.
    void FromNetwork(const uint8_t *bytes, size_t n, std::string &data, std::string &reply);

    // Bytes from the client, encoded for the network (IAC doubled, CR as CR NUL unless the
    // binary option is on in our direction).
    void ToNetwork(const uint8_t *bytes, size_t n, std::string &out);

    bool RemoteEchoes() const;   // the server said WILL ECHO
    bool BinaryOut() const;      // we may send binary
    bool BinaryIn() const;       // the server sends binary

private:
    int rows_, columns_;
};
