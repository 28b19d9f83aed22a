/*
 * Runs the hook when one is wired, then ends with std::_Exit(1), which skips atexit handlers.
 */
#include "services/program_end.h"

#include <cstdlib>

void (*EndProgramHook)() = nullptr;

void EndProgram()
{
    if (EndProgramHook)
        EndProgramHook();
    std::_Exit(1);
}
