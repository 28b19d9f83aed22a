#include "session/command_line.h"

#include <strings.h>

namespace {
constexpr size_t ScriptNameMax = 80;  // the name buffer of the original holds 80
}

CommandLine ParseCommandLine(int argc, const char *const *argv)
{
    CommandLine cl;
    if (argc == 2 && strcasecmp(argv[1], "NOFIFO") == 0)
        cl.noFifo = true;
    if (argc >= 2 && strncasecmp(argv[1], "/S", 2) == 0) {
        // "/Sname" runs name; "/S name" only counts as naming a script (no online question),
        // the keyboard thread runs nothing for it.
        cl.scriptName = argv[1] + 2;
        cl.scriptNamed = !cl.scriptName.empty() || argc >= 3;
        if (cl.scriptName.size() > ScriptNameMax)
            cl.scriptName.clear();
    }
    return cl;
}
