// An embedded interpreter on one thread takes SIGINT for itself (it halts its program there);
// every other thread keeps the program's own interrupt handling.
#pragma once

// On the thread that will run the interpreter: remembers it and the program's handler.
void InterruptChainBegin();

// After the interpreter installed its handler: takes it over for its thread only and puts
// the program's dispatcher back in place. Harmless when nothing changed.
void InterruptChainAdopt();

// Puts the program's own handler back (the interpreter may have installed its own again).
void InterruptChainEnd();

// Raises SIGINT on the interpreter's thread (the interpreter halts at its next clause).
void InterruptInterpreterThread();
