// HandleXfer: the thread that reads the progress pipe and posts what changed to the dialog.
#pragma once
#include <functional>

#include "xferwin/xfer_messages.h"

using XferPoster = std::function<void(const XferPost &)>;

// Opens the progress pipe, retrying once a second while nobody serves it, reads its messages
// and posts the changes; reconnects when the server goes away. Returns once stopFd is readable.
void HandleXfer(const XferPoster &post, int stopFd);
