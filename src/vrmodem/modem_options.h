// vrmodem's command line.
#pragma once
#include <string>

#include "vrmodem/board/demo_board.h"

struct ModemOptions {
    std::string pipe = "\\PIPE\\VRMODEM";
    std::string pty;                        // a link to create; serve a pty instead of the pipe
    std::string directory = "VRMODEM.DIR";
    std::string knownHosts;                 // vrmodem's own known-hosts file for SSH calls
    std::string boardDir = "board";
    std::string guestPassword = BoardOptions().guestPassword;  // the demo board's guest account
    std::string caller = "local";           // who called, for the board's delays (--caller)
    long speed = 38400;
    int rows = 24;
    bool exitWithParent = false;
    bool verbose = false;
    bool board = false;                     // serve the demo board on stdin/stdout
    bool help = false;
    bool version = false;
};

// The environment variable that may hold the guest password: unlike an argument, no other
// user can read it.
constexpr const char *GuestPasswordVariable = "VRMODEM_GUEST_PASSWORD";

// Fills options from argv (and the guest password from its file or the environment). "" when the line is good, else the message to show (one line,
// without the program's name).
std::string ParseModemOptions(int argc, const char *const argv[], ModemOptions &options);

// The text of --help.
const char *ModemUsage();
