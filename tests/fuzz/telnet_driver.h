// Feeds one fuzz input to the telnet client. Shared by the libFuzzer target and by the corpus
// replay test in test_vrmodem, so a corpus file means the same thing to both.
//
// Input layout: byte 0 is the window's row count; then chunks, each a control byte and up to 63
// bytes. Control bit 7 set: the bytes are typed by the user (ToNetwork), clear: they come from
// the network (FromNetwork). Bit 6 set: first the greeting is sent (and the window resized to
// the chunk's first byte). The low six bits are the chunk's length.
//
// Two clients take the same input, one in whole chunks and one a byte at a time: they must
// agree, and on the second every answer is checked against the state change it stands for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vrmodem/telnet.h"

namespace telnet_fuzz {

inline bool WeMayOffer(uint8_t option)
{
    return option == TELNET_OPT_BINARY || option == TELNET_OPT_SGA ||
           option == TELNET_OPT_NAWS || option == TELNET_OPT_TTYPE;
}

inline bool WeMayAccept(uint8_t option)
{
    return option == TELNET_OPT_BINARY || option == TELNET_OPT_SGA || option == TELNET_OPT_ECHO;
}

// What one network byte made the client say, against its options before and after: a WILL or DO
// only for an option we support that just turned on (never an answer to an answer), a WONT or
// DONT only with the option off, subnegotiations only for options on, IAC doubled inside.
inline bool ReplyFits(const std::string &reply, const TelnetClient &before,
                      const TelnetClient &after)
{
    size_t i = 0;
    while (i < reply.size()) {
        if (reply.size() - i < 3 || uint8_t(reply[i]) != TELNET_IAC) return false;
        auto verb = uint8_t(reply[i + 1]), option = uint8_t(reply[i + 2]);
        i += 3;
        switch (verb) {
        case TELNET_WILL:
            if (!WeMayOffer(option) || before.LocalOption(option) || !after.LocalOption(option))
                return false;
            break;
        case TELNET_DO:
            if (!WeMayAccept(option) || before.RemoteOption(option) ||
                !after.RemoteOption(option))
                return false;
            break;
        case TELNET_WONT:
            if (after.LocalOption(option)) return false;
            break;
        case TELNET_DONT:
            if (after.RemoteOption(option)) return false;
            break;
        case TELNET_SB: {
            // The window size goes out as NAWS turns on; the terminal type only when asked.
            if (!after.LocalOption(option) ||
                (option == TELNET_OPT_NAWS && before.LocalOption(option)) ||
                (option != TELNET_OPT_NAWS && option != TELNET_OPT_TTYPE))
                return false;
            for (;;) {
                if (i + 1 >= reply.size()) return false;
                if (uint8_t(reply[i]) != TELNET_IAC) {
                    ++i;
                } else if (uint8_t(reply[i + 1]) == TELNET_IAC) {
                    i += 2;
                } else if (uint8_t(reply[i + 1]) == TELNET_SE) {
                    i += 2;
                    break;
                } else {
                    return false;
                }
            }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Undoes the encoding: every IAC doubled, and outside binary every CR followed by NUL.
inline bool DecodesTo(const std::string &out, const uint8_t *bytes, size_t n, bool binary)
{
    std::string back;
    for (size_t i = 0; i < out.size(); ++i) {
        auto b = uint8_t(out[i]);
        back += char(b);
        if (b == TELNET_IAC || (b == '\r' && !binary)) {
            if (i + 1 >= out.size() || uint8_t(out[i + 1]) != (b == TELNET_IAC ? TELNET_IAC : 0))
                return false;
            ++i;
        }
    }
    return back == std::string(reinterpret_cast<const char *>(bytes), n);
}

// Returns false as soon as an invariant breaks.
inline bool Feed(const uint8_t *data, size_t size)
{
    if (size == 0) return true;
    TelnetClient whole(data[0]), single(data[0]);
    size_t i = 1;
    while (i < size) {
        uint8_t control = data[i++];
        size_t n = control & 0x3f;
        if (n > size - i) n = size - i;
        const uint8_t *chunk = data + i;
        i += n;
        if (control & 0x40) {
            if (whole.Greeting() != single.Greeting()) return false;
            int rows = n > 0 ? chunk[0] : 24;
            if (whole.Resize(rows, 80) != single.Resize(rows, 80)) return false;
        }
        if (control & 0x80) {
            std::string a, b;
            whole.ToNetwork(chunk, n, a);
            single.ToNetwork(chunk, n, b);
            if (a != b || !DecodesTo(a, chunk, n, whole.BinaryOut())) return false;
            continue;
        }
        std::string dataA, replyA, dataB, replyB;
        whole.FromNetwork(chunk, n, dataA, replyA);
        if (dataA.size() > n || whole.HeldBytes() > TelnetClient::SUBNEGOTIATION_LIMIT)
            return false;
        for (size_t k = 0; k < n; ++k) {
            TelnetClient before = single;
            std::string reply;
            single.FromNetwork(chunk + k, 1, dataB, reply);
            if (reply.size() > 16 || !ReplyFits(reply, before, single)) return false;
            replyB += reply;
        }
        if (dataA != dataB || replyA != replyB) return false;
    }
    return whole.RemoteEchoes() == single.RemoteEchoes() &&
           whole.BinaryIn() == single.BinaryIn() && whole.BinaryOut() == single.BinaryOut();
}

}  // namespace telnet_fuzz
