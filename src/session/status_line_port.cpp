/*
 * Adapts comm port fields and driver queries into the int and bool readings StatusFrom uses by
 * default.
 */
#include "session/status_line_port.h"

#include "port/comm_port.h"

int PortOpenNumber() { return CommPort.OpenNumber; }
int PortModemStatus() { return GetModemStatus(); }
bool PortXonXoffActive() { return GetXonXoff() != 0; }
bool PortXoffHeld() { return XoffReceived() != 0; }
bool PortRtsCtsActive() { return CommPort.RtsCtsActive != 0; }
