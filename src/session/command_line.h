// The words vr2os2 takes on its command line: the program's own (/Sname, NOFIFO) and the
// options serial-console users type out of habit (-D, -b, --flow, ...).
#pragma once
#include <string>

enum : int { FLOW_NONE = 0, FLOW_HARD = 1, FLOW_SOFT = 2 };

struct CommandLine {
    bool noFifo = false;        // "NOFIFO" as the sole word besides options, any case
    bool scriptNamed = false;   // first word begins with "/S": no online question at start
    std::string scriptName;     // the script the keyboard thread runs first; empty for none
    bool help = false;          // -h, --help
    bool version = false;       // --version
    // The first word that looks like an option ("-x", "/X") but is none of ours; the program
    // then prints the usage and stops. Other unknown words are ignored, as they always were.
    std::string unknownOption;
    // An option with a missing or bad value: the message names the option and what it takes.
    std::string badValue;

    // Settings for this run; they reach VR.CFG only when the user saves the setup.
    std::string device;         // -D: the device of the port
    long speed = -1;            // -b
    int parity = -1;            // 0 none, 1 even, 2 odd
    int dataBits = -1;
    int stopBits = -1;
    int flow = -1;              // FLOW_*
    int emulation = -1;         // as ConfigRecord::Emulation
    std::string dir;            // -d: the program's directory
};

CommandLine ParseCommandLine(int argc, const char *const *argv);

// The usage text of --help, also printed after an unknown option.
extern const char *const UsageText;
