// Byte strings for the telnet tests: commands, subnegotiations, IAC doubling, readable dumps.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "vrmodem/telnet.h"

namespace telnet_bytes {

inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

inline std::string Cmd(uint8_t verb, uint8_t option) { return Bytes({TELNET_IAC, verb, option}); }

inline std::string DoubleIac(const std::string &s)
{
    std::string out;
    for (char c : s) {
        out += c;
        if (uint8_t(c) == TELNET_IAC) out += c;
    }
    return out;
}

// IAC SB option <payload, IAC doubled> IAC SE
inline std::string Sb(uint8_t option, const std::string &payload)
{
    return Bytes({TELNET_IAC, TELNET_SB, option}) + DoubleIac(payload) +
           Bytes({TELNET_IAC, TELNET_SE});
}

// Printable bytes as they are, the rest as <hex>, so a failing comparison reads well.
inline std::string Hex(const std::string &s)
{
    std::string out;
    for (char c : s) {
        auto b = uint8_t(c);
        if (b >= 0x20 && b < 0x7f && b != '<') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02x>", b);
            out += buf;
        }
    }
    return out;
}

inline void Feed(TelnetClient &t, const std::string &in, std::string &data, std::string &reply)
{
    t.FromNetwork(reinterpret_cast<const uint8_t *>(in.data()), in.size(), data, reply);
}

}  // namespace telnet_bytes
