// A connected pair of sockets, closed when it goes: the two ends of a test's line.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

struct Pair {
    int fd[2];
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair()
    {
        close(fd[0]);
        close(fd[1]);
    }
};
