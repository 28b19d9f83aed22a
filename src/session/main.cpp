#include <cstdio>
#include <cstring>

#include "session/startup.h"
#include "session/version.h"
#include "session/wiring.h"

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vantorel %s\n", VersionText);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: vr2os2 [NOFIFO | /Sscript]\n"
                    "  NOFIFO    run the serial port with its FIFO off (only as the sole word)\n"
                    "  /Sscript  run the REXX script before the first key is read\n"
                    "Files: VR.CFG and the other data files are kept in the current directory.\n"
                    "Ports: COM1-COM8 are /dev/ttyS0-7 unless VR_COM1..VR_COM8 name a device.\n");
        return 0;
    }
    WireProgram();
    return RunVantorel(argc, argv);
}
