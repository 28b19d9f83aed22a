// Unix-domain stream sockets: the Linux form of the program's named pipes.
#pragma once

// Connects to the socket at path. Returns a non-blocking descriptor, or -1.
int UnixConnect(const char *path);

// Listens at path for clients (backlog 1). A stale socket left at path is replaced; any other
// kind of file there is left alone and the call fails. Returns the descriptor, or -1.
int UnixListen(const char *path);
