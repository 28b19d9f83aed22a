// The program's start-up, the terminal start screen and the worker threads.
#pragma once
#include "session/command_line.h"

// Runs vr2os2 once WireProgram has joined its parts: start-up, the terminal start screen, the
// worker threads, then serves the progress pipe on the calling thread until the program ends.
// Returns only on a failed start.
int RunVantorel(int argc, char **argv);

// The terminal start screen: opens the link and initialises the modem.
void TerminalStart(const CommandLine &cl);

// Starts the status, receive, keyboard and repaint threads (the port reader runs already).
void StartWorkerThreads(const CommandLine &cl);

// Permanent initialisation string of the modem chosen in a first-run setup of this run.
extern char FirstRunPermanentInit[256];

// The first-run dialog (port, modem, speed, colours); the chosen modem's permanent
// initialisation is kept for the terminal start screen of this run. As FirstRunSetup returns.
int RunFirstRunSetup();
