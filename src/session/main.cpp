/*
 * Handles the options that end the run before anything is wired, then wires the program and hands
 * the arguments to RunVantorel. Version wins over help, and both over a bad value or an unknown
 * option.
 */
#include <cstdio>

#include "session/command_line.h"
#include "session/startup.h"
#include "session/version.h"
#include "session/wiring.h"

int main(int argc, char **argv)
{
    CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.version) {
        std::printf("Vantorel %s\n", VersionText);
        return 0;
    }
    if (cl.help) {
        std::printf("%s", UsageText);
        return 0;
    }
    // An option error goes to stderr and exits with status 2, distinct from 0 for version and
    // help.
    if (!cl.badValue.empty()) {
        std::fprintf(stderr, "vr2os2: %s\n", cl.badValue.c_str());
        return 2;
    }
    if (!cl.unknownOption.empty()) {
        std::fprintf(stderr, "vr2os2: unknown option \"%s\"\n%s", cl.unknownOption.c_str(), UsageText);
        return 2;
    }
    WireProgram();
    return RunVantorel(argc, argv);
}
