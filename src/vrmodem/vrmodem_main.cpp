// vrmodem: a Hayes-compatible modem on the network, reached through a named pipe or a pty.
#include "vrmodem/run_modem.h"

int main(int argc, char **argv)
{
    return RunModemProgram(argc, argv);
}
