#include <cstdio>
#include <cstring>

#include "session/version.h"

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0)) {
        std::printf("Vantorel %s\n", VersionText);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: vr2os2 [NOFIFO | /Sscript | /S script]\n");
        return 0;
    }
    return 0;
}
