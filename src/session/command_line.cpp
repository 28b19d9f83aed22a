#include "session/command_line.h"

#include <cstring>
#include <strings.h>

namespace {
constexpr size_t ScriptNameMax = 80;  // the name buffer of the original holds 80

bool LooksLikeOption(const char *word)
{
    return (word[0] == '-' && word[1] != '\0') || word[0] == '/';
}
}

const char *const UsageText =
    "usage: vr2os2 [NOFIFO | /Sscript | --help | --version]\n"
    "  NOFIFO    run the serial port with its FIFO off (only as the sole word)\n"
    "  /Sscript  run the REXX script before the first key is read\n"
    "Files: VR.CFG and the other data files are kept in the current directory.\n"
    "Ports: COM1-COM8 are /dev/ttyS0-7 unless VR_COM1..VR_COM8 name a device.\n"
    "Scroll-back: the newest 100000 lines unless VR_SCROLLBACK_LINES gives another number.\n";

CommandLine ParseCommandLine(int argc, const char *const *argv)
{
    CommandLine cl;
    int next = 1;
    if (argc == 2 && strcasecmp(argv[1], "NOFIFO") == 0)
        cl.noFifo = true;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        cl.help = true;
        next = 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        cl.version = true;
        next = 2;
    }
    if (argc >= 2 && strncasecmp(argv[1], "/S", 2) == 0) {
        // "/Sname" runs name; "/S name" only counts as naming a script (no online question),
        // the keyboard thread runs nothing for it.
        cl.scriptName = argv[1] + 2;
        cl.scriptNamed = !cl.scriptName.empty() || argc >= 3;
        if (cl.scriptName.size() > ScriptNameMax)
            cl.scriptName.clear();
        next = argv[1][2] == '\0' ? 3 : 2;  // the word after a bare "/S" is its name
    }
    for (int i = next; i < argc; ++i) {
        if (LooksLikeOption(argv[i])) {
            cl.unknownOption = argv[i];
            break;
        }
    }
    return cl;
}
