/*
 * Passes a server's modem-line bits through a small file named after its socket: PublishModemLines
 * overwrites it in place, ReadModemLines parses it strictly and WithdrawModemLines removes it.
 */
#include "platform/serial/modem_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// The file holds one line of a fixed width, "0xB0\n", rewritten in place with one write, so a
// reader never sees half of an update.
namespace {
// "0x", two hex digits and a newline.
constexpr size_t LineWidth = 5;
}

std::string ModemLinesPath(const std::string &socketPath) { return socketPath + ".lines"; }

int PublishModemLines(const std::string &socketPath, int modemBits)
{
    char line[LineWidth + 1];
    std::snprintf(line, sizeof line, "0x%02X\n", modemBits & 0xFF);
    // There is no O_TRUNC: every line has the same width, so writing from offset 0 replaces it
    // whole. O_NOFOLLOW refuses a symbolic link at the name.
    int fd = open(ModemLinesPath(socketPath).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    ssize_t w = pwrite(fd, line, LineWidth, 0);
    // Kept across close so that a failed pwrite reports its own errno.
    int saved = errno;
    close(fd);
    errno = saved;
    return w == static_cast<ssize_t>(LineWidth) ? 0 : -1;
}

void WithdrawModemLines(const std::string &socketPath) { unlink(ModemLinesPath(socketPath).c_str()); }

int ReadModemLines(const std::string &socketPath)
{
    int fd = open(ModemLinesPath(socketPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    char line[LineWidth + 1] = {};
    ssize_t r = pread(fd, line, LineWidth, 0);
    close(fd);
    if (r != static_cast<ssize_t>(LineWidth) || line[0] != '0' || line[1] != 'x' || line[4] != '\n')
        return -1;
    char *end = nullptr;
    long bits = std::strtol(line + 2, &end, 16);
    // Both hex digits must be consumed: "0xB0\n" yields 0xB0, while any other shape gives -1.
    return end == line + 4 ? static_cast<int>(bits & 0xFF) : -1;
}
