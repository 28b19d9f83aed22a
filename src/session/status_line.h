// The status line: link and settings, online time, clock, toggles and emulation on StatusRow,
// or a notice while XOFF holds the line, a script is being learned or doorway mode is on.
// It also watches the carrier and logs "Offline : Carrier dropped".
#pragma once
#include <ctime>

// What the status line reads from subsystems beside the configuration. The defaults read the
// link, the command seams and the emulation table; the capture flag has no provider yet.
struct StatusSources {
    int (*openNumber)();              // 0 when the link is closed
    int (*modemStatus)();             // 0x80 carrier detect
    bool (*xonXoffActive)();
    bool (*xoffHeld)();               // asks the driver
    bool (*rtsCtsActive)();
    bool (*printerEcho)();
    bool (*capture)();
    bool (*learning)();
    const char *(*learnKeyName)();    // key bound to "LEARN SCRIPT"
    const char *(*doorwayKeyName)();  // key bound to "DOORWAY"
    const char *(*emulationName)(int number);
};
extern StatusSources StatusFrom;

struct StatusTime {
    std::time_t epoch;                // seconds since 1970, for the online timer
    int hours, minutes, seconds;      // local time of day
};

// Called by the status thread once a second, just after the clock's second turns.
void RedrawStatusLine();
// The same with a given time (the clock and timer come from it).
void RedrawStatusLineAt(const StatusTime &now);

// One pass of the status thread: wait for StatusGate, redraw, sleep until the next second.
void StatusLineLoopOnce();

// Forgets the online timer and the last clock reading (a new session, or a test).
void ResetStatusLine();
