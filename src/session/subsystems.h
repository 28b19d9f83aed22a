// The subsystems the session drives that are not built into the program yet: scripts and
// learning, the transfer menus and protocol detection, the file manager, scroll-back, capture
// and printer echo, the setup menus and the keyboard editors. Each entry stays empty until its
// subsystem is built in and WireProgram fills it; a command whose entry is empty tells the user
// plainly that the function is not available yet, start-up and shutdown skip it.
#pragma once
#include <functional>

struct SubsystemTable {
    // Scripts: run one script to its end on the calling thread; request a halt (false when no
    // script runs); whether a halt was requested.
    std::function<void(const char *script, const char *arguments)> runScript;
    std::function<bool()> haltScript;
    std::function<bool()> scriptHaltRequested;

    // Script learning: whether a learn file is open; close it with its last line; start
    // learning into a new file (header written, learn state and key name set): 0, or -1
    // when the file cannot be created; feed the learner a key the keyboard loop handled.
    std::function<bool()> learnActive;
    std::function<void()> learnStop;
    std::function<int(const char *path)> learnStart;
    std::function<void(int key)> learnKey;

    // Transfers: the download and upload menus; external protocol detection and the built-in
    // rows of the protocol table at start-up.
    std::function<void()> receiveMenu;
    std::function<void()> sendMenu;
    std::function<void()> detectProtocols;

    // File manager: the directory screen and the drive chooser.
    std::function<void()> directoryScreen;
    std::function<void()> driveChooser;

    // Scroll-back: the viewer; start (empty) and stop the buffer.
    std::function<void()> scrollBackViewer;
    std::function<void()> scrollBackStart;
    std::function<void()> scrollBackStop;

    // Capture and printer echo: toggles, the printer state for the menu, the colour sender.
    std::function<void()> captureToggle;
    std::function<void()> printerToggle;
    std::function<bool()> printerEchoOn;
    std::function<void()> sendAnsiColor;

    // Setup: the whole setup menu (returns nonzero when the line-mode setting changed), the
    // first-run setup, the port and emulation menus.
    std::function<int()> setupMenu;
    std::function<int()> firstRunSetup;
    std::function<void()> portMenu;
    std::function<void()> emulationMenu;
};

extern SubsystemTable Subsystems;

// A status box saying "<what> is not available yet" for two seconds or until a key.
void ShowNotAvailable(const char *what);

// Entry-backed queries with their defaults (false while the subsystem is not built in).
bool ScriptHaltRequested();
bool LearnActive();
bool PrinterEchoOn();
