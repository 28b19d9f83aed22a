// Stand-in until the start-up code provides the real shutdown; a strong definition elsewhere
// takes its place at link time.
#include "session/shutdown_seam.h"

#include <cstdlib>

__attribute__((weak)) void ShutdownProgram()
{
    std::exit(1);
}
