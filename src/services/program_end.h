// The program's orderly end (save what the user changed, restore the terminal, exit) for the
// layers below the session that must end the program, such as a file error nothing can
// recover from. The wiring points EndProgramHook at the session's shutdown.
#pragma once

extern void (*EndProgramHook)();

// Runs EndProgramHook; does not return. With nothing wired the program ends with status 1.
[[noreturn]] void EndProgram();
