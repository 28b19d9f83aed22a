// What the dialer hands up to the session (and, later, to script learning): hooks set by
// WireProgram.
#pragma once

struct DialerSeamTable {
    // The connected entry's password becomes the session password ("PASSWORD" command).
    void (*setSessionPassword)(const char *password) = nullptr;
    // Learning mark 2: create the script file and start learning into it; 0, or -1 when the
    // file cannot be created.
    int (*startLearning)(const char *scriptFile) = nullptr;
    // Opens a file in the external editor (the phone-book screen's V and C keys).
    void (*editFile)(const char *file) = nullptr;
};

extern DialerSeamTable DialerSeams;
