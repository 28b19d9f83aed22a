// What the engine and its window take from the configuration and the session: filled by the
// front-end before a transfer (from ConfigRecord and WorkingDir).
#pragma once
#include <atomic>
#include <string>

struct XferSettings {
    bool ignoreCarrier = false;       // IgnoreCarrier
    std::string downloadDir;          // DownloadDir; empty: the working directory
    std::string workingDir = ".";     // WorkingDir
    int statusRow = 25;               // StatusRow
    // Window colours: MenuBorderFg, MenuHighlightBg, MenuSecondaryFg, MenuTextFg, MenuBg.
    int menuBorderFg = 11;
    int menuHighlightBg = 1;
    int menuSecondaryFg = 14;
    int menuTextFg = 15;
    int menuBg = 1;
    int statusFg = 0;                 // StatusFg, StatusBg: the help line
    int statusBg = 7;
};
extern XferSettings XferConfig;

// Set by the termination-signal handler while a transfer runs (receive: attention, cancel,
// "ERROR!"); set by the interrupt handler to break a sender's streaming (Ctrl-C).
extern std::atomic<int> XferTerminateRequested;
extern std::atomic<int> XferInterruptRequested;
