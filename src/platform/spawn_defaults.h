// How every program we start begins: whatever we ignore or block for ourselves, it gets
// SIGINT, SIGQUIT and SIGPIPE with their default actions and no signal blocked.
#pragma once
#include <spawn.h>

// Initialises attr that way; the caller destroys it.
void InitChildSpawnAttributes(posix_spawnattr_t &attr);
