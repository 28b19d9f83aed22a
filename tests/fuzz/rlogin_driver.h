// Feeds one fuzz input to what vrmodem reads from a login host: the RLogin client's answer
// byte, data and urgent bytes, and the text an SSH host may show before the call is up. Shared
// by the libFuzzer target and the corpus replay test in test_vrmodem.
//
// Input layout: chunks, each a control byte and its bytes. Control bit 7 set: the next byte is
// urgent data; clear: the low six bits are the length of network data that follows. Bit 6 set
// also passes the chunk through the login line's text filter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vrmodem/login_line.h"
#include "vrmodem/rlogin.h"

namespace rlogin_fuzz {

// Nothing a terminal would act on except tab and the CR LF pairs made from line feeds.
inline bool Showable(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' && i > 0 && text[i - 1] == '\r')
            continue;
        if (c == '\t')
            continue;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            return false;
    }
    return true;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    RloginClient client("local", "remote", "vt102", 38400, 24, 80);
    std::string network, shown, reply;
    size_t windowRequests = 0;
    size_t i = 0;
    while (i < size) {
        uint8_t control = data[i++];
        if (control & 0x80) {
            if (i >= size)
                break;
            uint8_t urgent = data[i++];
            windowRequests += (urgent & 0x80) ? 1 : 0;
            client.Urgent(urgent, reply);
            continue;
        }
        size_t length = control & 0x3f;
        if (length > size - i)
            length = size - i;
        std::string chunk(reinterpret_cast<const char *>(data + i), length);
        if ((control & 0x40) && !Showable(ShowableText(chunk)))
            return false;
        network += chunk;
        client.FromNetwork(data + i, length, shown);
        i += length;
    }
    // Every byte but a leading NUL answer is the host's data, unchanged.
    std::string expected = !network.empty() && network[0] == '\0' ? network.substr(1) : network;
    return shown == expected && reply.size() == 12 * windowRequests;
}

}  // namespace rlogin_fuzz
