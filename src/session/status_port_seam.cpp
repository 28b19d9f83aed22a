/*
 * Provides the five port readings the status line uses. They come from the comm port when its
 * header is present, and otherwise are fixed values that report a closed link with no carrier and
 * no flow control.
 */
#include "session/status_port_seam.h"

#if __has_include("port/comm_port.h")
#include "port/comm_port.h"

int PortOpenNumber() { return CommPort.OpenNumber; }
int PortModemStatus() { return GetModemStatus(); }
bool PortXonXoffActive() { return GetXonXoff() != 0; }
bool PortXoffHeld() { return XoffReceived() != 0; }
bool PortRtsCtsActive() { return CommPort.RtsCtsActive != 0; }
#else
// No link in this build: the port is never ready.
int PortOpenNumber() { return 0; }
int PortModemStatus() { return 0; }
bool PortXonXoffActive() { return false; }
bool PortXoffHeld() { return false; }
bool PortRtsCtsActive() { return false; }
#endif
