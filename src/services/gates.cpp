#include "services/gates.h"

EventSem ReceiveGate(true);
EventSem StatusGate(true);
EventSem KeyboardGate(true);
char PendingScript[13] = "";
std::atomic<int> PipeConnected{0};
