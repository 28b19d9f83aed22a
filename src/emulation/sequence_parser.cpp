/*
 * Defines the hook for tracing dispatched sequences; it starts as null, so nothing is traced until
 * it is set.
 */
#include "emulation/sequence_parser.h"

void (*SequenceTrace)(const char *name) = nullptr;
