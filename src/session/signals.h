// Signals: Ctrl-C from outside halts a script or sends ^C to the link; SIGTERM and SIGHUP end
// the program in order.
#pragma once

void InstallSignalHandlers();

// Readable when a signal is waiting to be handled by HandlePendingSignals.
int SignalWakeFd();

// Runs on the main thread: acts on signals that arrived since the last call.
void HandlePendingSignals();
