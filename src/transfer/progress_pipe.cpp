/*
 * Encodes each progress message as a one-byte type followed by a fixed-size payload, written as
 * separate pieces through ProgressPipeSend. Each sender returns without writing when no client is
 * connected. Numbers go as four bytes, least significant first, so the layout does not depend on
 * the host.
 */
#include "transfer/progress_pipe.h"

#include <cstring>

#include "services/gates.h"
#include "services/progress_server.h"

namespace {
bool Connected() { return PipeConnected.load() != 0; }

void PutLe32(uint8_t *p, int32_t v)
{
    // The value is converted to unsigned first so the shifts are well defined; -1 gives four 0xFF
    // bytes.
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = u & 0xFF;
    p[1] = (u >> 8) & 0xFF;
    p[2] = (u >> 16) & 0xFF;
    p[3] = (u >> 24) & 0xFF;
}
}

void ProgressPipeWrite(const void *data, size_t n) { ProgressPipeSend(data, n); }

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
    // The field is always 81 zero-padded bytes. strncpy copies at most 80, so the last byte stays
    // 0, and a null text sends an empty field.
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
