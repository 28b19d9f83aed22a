#include "xferwin/xfer_reader.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fs/paths.h"
#include "platform/net/socket.h"

namespace {

constexpr int RetryMs = 1000;

// Sleeps up to ms; true when asked to stop meanwhile.
bool SleepOrStop(int stopFd, int ms)
{
    pollfd p{stopFd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

enum class Wait { Data, Stop };

// Waits for bytes or a hang-up from the server, or for the stop request.
Wait WaitForPipe(int fd, int stopFd)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        int r = poll(p, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (p[1].revents & POLLIN))
            return Wait::Stop;
        return Wait::Data;
    }
}

// Appends what the server has sent; false once it has closed its end or the pipe broke.
bool ReadAvailable(int fd, std::string &pending)
{
    char block[4096];
    for (;;) {
        ssize_t n = recv(fd, block, sizeof block, MSG_DONTWAIT);
        if (n > 0) {
            pending.append(block, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}

void HandleXfer(const XferPoster &post, int stopFd)
{
    const std::string path = PipePath("\\PIPE\\VRXFER");
    XferReader reader;
    std::vector<XferPost> out;

    post({XM_CLEAR, 0, {}});
    for (;;) {
        post({XM_ERROR, 0, "Waiting for pipe"});
        int fd;
        for (;;) {
            XferReaderReset(reader);
            fd = UnixConnect(path.c_str());
            if (fd >= 0)
                break;
            if (SleepOrStop(stopFd, RetryMs))
                return;
        }
        post({XM_ERROR, 0, "No file being transfered"});

        std::string pending;
        bool connected = true;
        while (connected) {
            if (WaitForPipe(fd, stopFd) == Wait::Stop) {
                close(fd);
                return;
            }
            connected = ReadAvailable(fd, pending);
            out.clear();
            XferTakeBytes(reader, pending, out);
            for (const XferPost &p : out)
                post(p);
        }
        // Gone, or dropped in the middle of a message: the rest of it is never coming.
        close(fd);
        if (SleepOrStop(stopFd, RetryMs))
            return;
    }
}
