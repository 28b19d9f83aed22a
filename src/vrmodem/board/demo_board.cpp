#include "vrmodem/board/demo_board.h"

#include <unistd.h>

// Placeholder until the board's screens land.
int RunDemoBoard(int, int outFd, const BoardOptions &)
{
    static const char text[] = "\r\nVantorel demo board\r\n";
    (void)!write(outFd, text, sizeof text - 1);
    return 0;
}
