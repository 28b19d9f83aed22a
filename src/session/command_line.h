// The words vr2os2 takes on its command line.
#pragma once
#include <string>

struct CommandLine {
    bool noFifo = false;        // "NOFIFO" as the sole argument, any case
    bool scriptNamed = false;   // first argument begins with "/S": no online question at start
    std::string scriptName;     // the script the keyboard thread runs first; empty for none
};

CommandLine ParseCommandLine(int argc, const char *const *argv);
