#include "vrmodem/terminal_type.h"

#include <cctype>

std::vector<std::string> TerminalTypesFor(int emulation)
{
    // VT-100 edits lines and characters as a VT102 does; a host without that description
    // falls back to the plain VT100 one.
    if (emulation == 3) return {"VT102", "VT100"};
    return {"ANSI"};
}

std::string LoginTerminalType(int emulation)
{
    std::string name = TerminalTypesFor(emulation).front();
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}
