// Unix-domain stream sockets: the Linux form of the program's named pipes.
#pragma once

// Connects to the socket at path. Returns a non-blocking descriptor, or -1.
int UnixConnect(const char *path);

// Listens at path for clients (backlog 1). A stale socket left at path is replaced; any other
// kind of file there is left alone and the call fails. Returns the descriptor, or -1.
int UnixListen(const char *path);

// Takes a waiting client of a listening socket: a non-blocking, close-on-exec descriptor, or -1
// when none is waiting.
int UnixAccept(int listenFd);

// A connected pair of stream sockets, close-on-exec; 0, or -1.
int StreamSocketPair(int fds[2]);

// Makes path ours to serve: holds "<path>.lock" and finds no live server answering at path.
// The lock's descriptor (keep it open while serving), or -1; inUse then says whether another
// live server has the path.
int ClaimSocketPath(const char *path, bool &inUse);

// Removes the socket at path and the lock taken by ClaimSocketPath, and closes lockFd.
void ReleaseSocketPath(const char *path, int lockFd);

// Reads the urgent (out-of-band) byte a TCP peer sent, without waiting: 1 when one was read,
// 0 when there is none (yet), -1 on error.
int ReadUrgentByte(int fd, unsigned char &byte);
