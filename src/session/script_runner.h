// The script runner the session drives: running, halting and learning scripts. Its entries
// are the script folder's own functions, which WireProgram puts back before every run and
// every test; a test puts in its own to see what the session asks for without a REXX
// interpreter or a learn file.
#pragma once

struct ScriptRunnerTable {
    // Runs one script to its end on the calling thread.
    void (*run)(const char *script, const char *arguments);
    // Asks the running script to halt; false when no script runs.
    bool (*halt)();
    // Whether a halt was asked for.
    bool (*haltRequested)();
    // Whether a learn file is open; close it with its last line.
    bool (*learning)();
    void (*learnStop)();
    // Starts learning into a new file: 0, or -1 when the file cannot be made.
    int (*learnStart)(const char *path);
    // Feeds the learner a key the keyboard loop handled.
    void (*learnKey)(int key);
};

// The script folder's functions.
extern const ScriptRunnerTable ScriptFolderRunner;
// What the session calls; ScriptFolderRunner unless a test put in its own.
extern ScriptRunnerTable ScriptRunner;
