// The link state the status line shows, read from the port.
#pragma once

int PortOpenNumber();
int PortModemStatus();
bool PortXonXoffActive();
bool PortXoffHeld();
bool PortRtsCtsActive();
