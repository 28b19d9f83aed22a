// vrmodem: a Hayes-compatible modem on the network, reached through a named pipe or a pty.
#include <cstdio>

int main(int, char **)
{
    std::fprintf(stderr, "vrmodem: not built yet\n");
    return 1;
}
