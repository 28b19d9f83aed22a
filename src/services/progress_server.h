// The main thread's service after start-up: the progress pipe "\PIPE\VRXFER" for vrxfer.
#pragma once
#include <functional>
#include <string>

#include "platform/net/pipe_server.h"

// The progress pipe, shared with the transfer status code that writes to it.
PipeServer &ProgressPipe();

// Creates the pipe at path. False only when another live copy already serves it: this copy then
// runs without the pipe. Other failures are not reported (the loop keeps trying).
bool CreateProgressPipe(const std::string &path);

// Closes the pipe and removes its socket; for the end of the program.
void CloseProgressPipe();

// One pass of the server: waits up to waitMs (negative: no limit) for a client, a hang-up or
// input from the client (or for wakeFd), then connects a waiting client or drops one that has
// gone or floods the pipe. Sets PipeConnected accordingly.
void ServeProgressPipeOnce(int waitMs, int wakeFd = -1);

// Writes a message to the connected client; nothing happens while none is connected.
void ProgressPipeSend(const void *data, size_t length);
