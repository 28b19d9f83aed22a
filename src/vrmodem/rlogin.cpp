/*
 * Builds the client's bytes of an RLogin call: StartMessage opens the call, FromNetwork takes the
 * server's one-byte answer off the first data, and Urgent answers a window-size request with the
 * stored rows and columns.
 */
#include "vrmodem/rlogin.h"

#include <utility>

namespace {
constexpr uint8_t WindowRequest = 0x80;

// Big-endian 16 bits: 24 becomes 0x00 0x18, 300 becomes 0x01 0x2C; bits above 16 are lost.
void PutShort(std::string &out, int value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}
}

RloginClient::RloginClient(std::string localUser, std::string remoteUser, std::string terminalType,
                           long speed, int rows, int columns)
    : localUser_(std::move(localUser)), remoteUser_(std::move(remoteUser)),
      terminalType_(std::move(terminalType)), speed_(speed), rows_(rows), columns_(columns)
{
}

std::string RloginClient::StartMessage() const
{
    std::string message(1, '\0');
    message += localUser_;
    message += '\0';
    message += remoteUser_;
    message += '\0';
    message += terminalType_ + "/" + std::to_string(speed_);
    message += '\0';
    return message;
}

void RloginClient::FromNetwork(const uint8_t *bytes, size_t n, std::string &toTerminal)
{
    size_t start = 0;
    // Only the first non-empty read carries the answer; after it, even a NUL is data.
    if (!answered_ && n > 0) {
        answered_ = true;
        // Anything but NUL is a refusal whose text follows (its first byte included, so the
        // user reads what the server said).
        if (bytes[0] == 0)
            start = 1;
    }
    toTerminal.append(reinterpret_cast<const char *>(bytes + start), n - start);
}

void RloginClient::Urgent(uint8_t byte, std::string &reply) const
{
    if (!(byte & WindowRequest))
        return;
    // Two 0xff bytes and "ss" open the size message; four 16-bit fields follow: rows, columns,
    // then the two pixel sizes.
    reply += "\xff\xffss";
    PutShort(reply, rows_);
    PutShort(reply, columns_);
    PutShort(reply, 0);  // the pixel sizes are unknown
    PutShort(reply, 0);
}
