// The REXX host: runs one script at a time on the calling thread under Regina, with the
// script functions and the "SubCmdVR" environment registered and SAY/trace text shown on the
// terminal.
#pragma once
#include <atomic>

// Runs the script to its end (also a follow-up script "DialVR" left behind).
void RunScript(const char *script, const char *parameters);

// Asks the running script to stop; false when none runs.
bool HaltScript();

bool ScriptRunning();
bool ScriptHalting();

// Set by "DialVR" when the dialer left a script to run after this one.
void RequestFollowUp();

// Inside a script function: when a halt was asked for, passes it on to the interpreter of
// this thread. True when halted.
bool ScriptCheckHalt();
