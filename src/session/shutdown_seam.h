// The orderly shutdown of the program (saves what the user edited, ends the process).
#pragma once

[[noreturn]] void ShutdownProgram();
