// The screens and services that commands open but that live in other subsystems (phone book,
// transfers, scripts, setup, directory tree, scroll-back, capture and printer, macro and
// translate editors). Each member is filled by the code that provides it (see
// ConnectCommandSeams); while a member is empty the command tells the user plainly that the
// function is not available yet.
#pragma once
#include <functional>

struct CommandSeamTable {
    // Phone book and dialer: the dialing-directory screen.
    std::function<void()> phoneBookScreen;

    // Scripts: run one script to its end; whether a halt was requested.
    std::function<void(const char *script, const char *arguments)> runScript;
    std::function<bool()> scriptHaltRequested;

    // Script learning: whether a learn file is open; close it with its last line; start
    // learning into a new file (header written, learn state and key name set): 0, or -1
    // when the file cannot be created.
    std::function<bool()> learnActive;
    std::function<void()> learnStop;
    std::function<int(const char *path)> learnStart;

    // Transfers: the download and upload menus.
    std::function<void()> receiveMenu;
    std::function<void()> sendMenu;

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

extern CommandSeamTable CommandSeams;

// Connects the keyboard loop to the session (the keyboard-loop seam, the key-name lookup, the
// wait-for-text receive hook, the input translate table) and fills the members whose
// providers are part of the program (phone book, and what start-up's seams offer). Call it
// once, after the subsystems have filled start-up's seams and before the first key.
void ConnectCommandSeams();

// A status box saying "<what> is not available yet" for two seconds or until a key.
void ShowNotAvailable(const char *what);

// Seam-backed queries with their defaults (false while no provider is connected).
bool ScriptHaltRequested();
bool LearnActive();
bool PrinterEchoOn();
