/*
 * Defines the single SessionSeams instance, whose entries start null until a subsystem fills them.
 */
#include "session/startup_seams.h"

SessionSeams Seams;
