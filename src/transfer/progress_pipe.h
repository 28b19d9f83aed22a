// The progress pipe messages for the progress window program; the pipe itself is the main
// thread's (session/progress_server.h).
#pragma once
#include <cstddef>
#include <cstdint>

// One write to the connected client; failures (no client, client gone, pipe full) are ignored.
void ProgressPipeWrite(const void *data, size_t n);

// The messages; each is written only while PipeConnected is set.
void PipeSendReset();                               // 'R'
void PipeSendText(char type, const char *text);     // 'F', 'E': 81-byte field
void PipeSendNumber(char type, int32_t value);      // 'S', 'B', 'C'
void PipeSendTime(int32_t minutes, int32_t tenths); // 'T'

constexpr size_t PIPE_TEXT_FIELD = 81;
