// The demo board built into vrmodem: what a newcomer reaches by dialing its reserved number.
// It runs in a child process of the modem with the call on two descriptors and writes only
// inside its own directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct BoardOptions {
    std::string directory;               // the board's files: downloads, uploads, its user list
    size_t uploadLimit = 4 * 1024 * 1024; // bytes; a bigger upload is refused and removed
    int rows = 24;
    std::string guestName = "guest";     // the demo account shown on the welcome screen
    std::string guestPassword = "demo";
    int idleSeconds = 300;               // no key for this long says goodbye
    std::string caller = "local";        // who called, for the delays after wrong passwords
    // Seconds since the epoch; empty: the system clock.
    std::function<int64_t()> clock;
    // The wait after a wrong password, in seconds; empty: keys typed meanwhile are thrown away.
    std::function<void(int)> pause;
    // A line for vrmodem's log; empty: standard error, which is the modem's.
    std::function<void(const std::string &)> log;
};

// Serves one caller on inFd/outFd until the caller says goodbye or hangs up. 0 at a goodbye,
// 1 when the caller went away, 2 when the board could not start (its directory unusable).
int RunDemoBoard(int inFd, int outFd, const BoardOptions &options);
