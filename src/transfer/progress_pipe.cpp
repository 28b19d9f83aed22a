#include "transfer/progress_pipe.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "session/gates.h"

namespace {
std::atomic<int> pipeFd{-1};

bool Connected() { return PipeConnected.load() != 0 && pipeFd.load() >= 0; }

void PutLe32(uint8_t *p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = u & 0xFF;
    p[1] = (u >> 8) & 0xFF;
    p[2] = (u >> 16) & 0xFF;
    p[3] = (u >> 24) & 0xFF;
}
}

void ProgressPipeSetFd(int fd) { pipeFd.store(fd); }
int ProgressPipeFd() { return pipeFd.load(); }

void ProgressPipeWrite(const void *data, size_t n)
{
    int fd = pipeFd.load();
    if (fd < 0)
        return;
    // Never block the transfer and never die of SIGPIPE when the client went away.
    ssize_t r = send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r < 0 && errno == ENOTSOCK)
        r = write(fd, data, n);
    (void)r;
}

void PipeSendReset()
{
    if (!Connected())
        return;
    ProgressPipeWrite("R", 1);
}

void PipeSendText(char type, const char *text)
{
    if (!Connected())
        return;
    char field[PIPE_TEXT_FIELD] = {};
    std::strncpy(field, text ? text : "", PIPE_TEXT_FIELD - 1);
    ProgressPipeWrite(&type, 1);
    ProgressPipeWrite(field, sizeof field);
}

void PipeSendNumber(char type, int32_t value)
{
    if (!Connected())
        return;
    uint8_t b[4];
    PutLe32(b, value);
    ProgressPipeWrite(&type, 1);
    ProgressPipeWrite(b, sizeof b);
}

void PipeSendTime(int32_t minutes, int32_t tenths)
{
    if (!Connected())
        return;
    uint8_t m[4], t[4];
    PutLe32(m, minutes);
    PutLe32(t, tenths);
    ProgressPipeWrite("T", 1);
    ProgressPipeWrite(m, sizeof m);
    ProgressPipeWrite(t, sizeof t);
}
