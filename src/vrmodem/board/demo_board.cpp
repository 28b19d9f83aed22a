#include "vrmodem/board/demo_board.h"

#include <cstdio>

#include "vrmodem/board/board_call.h"
#include "vrmodem/board/board_directory.h"
#include "vrmodem/board/board_screens.h"

namespace {

std::string Duration(int seconds)
{
    if (seconds % 60 == 0)
        return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}

int RunDemoBoard(int inFd, int outFd, const BoardOptions &options)
{
    BoardLine line(inFd, outFd, options.idleSeconds);
    std::string problem = PrepareBoardDirectory(options);
    if (!problem.empty()) {
        std::fprintf(stderr, "vrmodem: the demo board cannot start: %s\n", problem.c_str());
        line.Send("\r\nThe demo board is out of order today. Sorry!\r\n");
        return 2;
    }
    BoardCall call{line, options, {}, {}};
    // A board picks up a moment after the modems connect: the caller's dialer clears its line
    // right after CONNECT, and what it sends meanwhile is not a key.
    line.DrainInput(700, 700);
    line.Send(WelcomeScreen(options));
    ScreenEnd end = RunLogin(call);
    if (end == ScreenEnd::Back)
        end = RunMainMenu(call);
    if (end == ScreenEnd::HungUp)
        return 1;
    if (end == ScreenEnd::Idle)
        call.goodbyeReason = "No key for " + Duration(options.idleSeconds) +
                             ": the board hangs up.";
    line.Send(GoodbyeScreen(call.goodbyeReason));
    return 0;
}
