// One call to the board: the line, the options and how each part of the visit ended.
#pragma once
#include <string>

#include "vrmodem/board/board_line.h"
#include "vrmodem/board/demo_board.h"

enum class ScreenEnd {
    Back,     // the caller goes on (back to the menu)
    Goodbye,  // the board says goodbye and hangs up
    Idle,     // no key for too long: goodbye as well
    HungUp,   // the caller has gone
};

struct BoardCall {
    BoardLine &line;
    const BoardOptions &options;
    std::string user;
    std::string goodbyeReason;
};

// Back with call.user set once a user name and password matched; Goodbye after three misses.
ScreenEnd RunLogin(BoardCall &call);
// Until the caller picks goodbye or leaves.
ScreenEnd RunMainMenu(BoardCall &call);
ScreenEnd RunGallery(BoardCall &call);
ScreenEnd RunVt100Demo(BoardCall &call);
ScreenEnd RunFileArea(BoardCall &call);

// A key as a screen's ending: KEY_GONE and KEY_IDLE end the visit, anything else goes back.
ScreenEnd EndForKey(int key);
