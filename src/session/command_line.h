// The words vr2os2 takes on its command line.
#pragma once
#include <string>

struct CommandLine {
    bool noFifo = false;        // "NOFIFO" as the sole argument, any case
    bool scriptNamed = false;   // first argument begins with "/S": no online question at start
    std::string scriptName;     // the script the keyboard thread runs first; empty for none
    bool help = false;          // "--help" as the sole argument
    bool version = false;       // "--version" as the sole argument
    // The first word that looks like an option ("-x", "/X") but is none of ours; the program
    // then prints the usage and stops. Other unknown words are ignored, as they always were.
    std::string unknownOption;
};

CommandLine ParseCommandLine(int argc, const char *const *argv);

// The usage text of --help, also printed after an unknown option.
extern const char *const UsageText;
