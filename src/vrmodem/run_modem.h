// vrmodem from its command line to its exit status: the one routine that wires the program.
#pragma once

int RunModemProgram(int argc, const char *const argv[]);
