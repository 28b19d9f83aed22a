// Signals: the interrupt (an external SIGINT at any time, or the Ctrl-C key while the keyboard
// thread is busy and the terminal raises it) halts a script or sends ^C to the link; SIGTERM
// and SIGHUP end the program in order.
#pragma once

void InstallSignalHandlers();

// Until this is called (start-up), a termination signal ends the program at once; from then
// on the main thread handles it through HandlePendingSignals.
void ServeSignals();

// Readable when a signal is waiting to be handled by HandlePendingSignals.
int SignalWakeFd();

// Runs on the main thread: acts on signals that arrived since the last call.
void HandlePendingSignals();
