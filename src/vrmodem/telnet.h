// The telnet client of a call: option negotiation and the data encoding, without any I/O.
// The modem loop passes what the network sends through FromNetwork and what the client types
// through ToNetwork, and writes out what they return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Telnet command bytes and the options this client knows by name.
enum TelnetByte : uint8_t {
    TELNET_SE = 240, TELNET_NOP = 241, TELNET_DM = 242, TELNET_GA = 249, TELNET_SB = 250,
    TELNET_WILL = 251, TELNET_WONT = 252, TELNET_DO = 253, TELNET_DONT = 254, TELNET_IAC = 255,
};
enum TelnetOption : uint8_t {
    TELNET_OPT_BINARY = 0, TELNET_OPT_ECHO = 1, TELNET_OPT_SGA = 3, TELNET_OPT_TTYPE = 24,
    TELNET_OPT_NAWS = 31,
};

class TelnetClient {
public:
    // terminalTypes: what TTYPE answers, in turn (TerminalTypesFor); empty means "ANSI".
    explicit TelnetClient(int rows = 24, int columns = 80,
                          std::vector<std::string> terminalTypes = {});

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

    // Whether an option is on in our direction (we WILL) or the server's (it WILL).
    bool LocalOption(uint8_t option) const { return us_[option] == Yes; }
    bool RemoteOption(uint8_t option) const { return him_[option] == Yes; }

    // A new window size; the IAC SB NAWS to send when the server has asked for sizes, or "".
    std::string Resize(int rows, int columns);

    // The longest subnegotiation kept; longer ones are read to their end and dropped.
    static constexpr size_t SUBNEGOTIATION_LIMIT = 64;
    size_t HeldBytes() const { return sb_.size(); }

private:
    // Per option and side, the state of RFC 1143's Q method. We never ask to turn an option
    // off, so the queued "opposite" request never arises and is left out.
    enum OptionState : uint8_t { No, Yes, WantYes };
    enum Parse : uint8_t { InData, AfterIac, AfterVerb, AfterSb, InSub, InSubIac };

    void Deliver(uint8_t byte, std::string &data);
    void Command(uint8_t byte, std::string &data);
    void Negotiate(uint8_t verb, uint8_t option, std::string &reply);
    void Subnegotiation(std::string &reply);
    void Ask(OptionState &state, uint8_t verb, uint8_t option, std::string &out);
    void WindowSize(std::string &out) const;
    const std::string &NextTerminalType();

    int rows_, columns_;
    OptionState us_[256] = {}, him_[256] = {};
    Parse parse_ = InData;
    uint8_t verb_ = 0, sbOption_ = 0;
    bool sbOverflow_ = false;
    bool crIn_ = false;     // the last data byte from the network was a CR
    std::string sb_;
    std::vector<std::string> terminalTypes_;
    size_t typeIndex_ = 0;
};
