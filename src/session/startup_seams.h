// Where start-up, the worker threads and shutdown reach subsystems that plug themselves in:
// each subsystem sets its entries when it is built in; an empty entry is skipped.
#pragma once

struct SessionSeams {
    // Dialing directory: load at start-up (-1 when the user abandons it), save at exit.
    int (*LoadDialingDirectory)() = nullptr;
    void (*SaveDialingDirectory)() = nullptr;
    // External protocol detection and the built-in rows of the protocol table.
    void (*DetectProtocols)() = nullptr;
    // Scroll-back buffer.
    void (*StartScrollBack)() = nullptr;
    void (*StopScrollBack)() = nullptr;
    // Runs a REXX script on the calling thread.
    void (*RunScript)(const char *name, const char *arguments) = nullptr;
    // Requests that a running script halt; false when none runs.
    bool (*HaltScript)() = nullptr;
    // The dialing-directory screen.
    void (*PhoneBookScreen)() = nullptr;
    // Name of the key bound to a command word ("HELPSCREEN"); nullptr when unknown.
    const char *(*KeyNameForCommand)(const char *word) = nullptr;
    // Handles one key of the keyboard loop; returns the key code handled.
    int (*HandleKey)() = nullptr;
    // Redraws the status line.
    void (*RedrawStatusLine)() = nullptr;
    // Feeds the learner with a key the keyboard loop handled.
    void (*LearnKey)(int key) = nullptr;
};

extern SessionSeams Seams;
