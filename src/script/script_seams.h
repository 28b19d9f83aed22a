// What the script subsystem needs from the session above it; set by the wiring.
#pragma once
#include <functional>

struct ScriptSeamSet {
    // Waits up to seconds (0: no limit) for one of the strings, serving keys meanwhile: the
    // index of the string seen, or -1 on time-out or halt.
    std::function<int(const char *const *strings, int count, int seconds)> findText;
    // Runs a command line through the shell, the terminal handed to it.
    std::function<void(const char *command)> runShell;
    // The dialing-directory screen with an entry selection.
    std::function<void(const char *selection)> dialer;
    std::function<void(const char *file)> dumpScreen;
    // Handles one waiting key through the keyboard loop, if any: true when one was handled.
    std::function<bool()> serveKey;
    // The ring of the last received characters learning reads.
    std::function<void(int c)> recentPut;
    std::function<int()> recentGet;          // -1 when empty
    std::function<void()> recentClear;
};

extern ScriptSeamSet ScriptSeams;
