// What the command line sets for this run, laid over the loaded configuration.
#pragma once
#include "session/command_line.h"

// Device, line settings, flow control and emulation from the options go into Config (saved
// only when the user saves the setup); with the files in the user's configuration directory
// and no download directory set, downloads go to the user's download directory.
void ApplyRunOptions(const CommandLine &cl);
