// Stand-in until start-up provides the real shutdown; the strong definition takes its place.
#include "session/shutdown.h"

#include <cstdlib>

__attribute__((weak)) void ShutdownProgram()
{
    std::exit(1);
}
