// The first-run dialog: when there is no configuration file, plain console questions for the
// port, the modem (from the modem database "VR.MDM"), the speed and a colour scheme; the
// answers and the defaults make the new configuration, written as "VR.CFG".
#pragma once
#include <string>

// 0 for "Other modem not listed" (and ESC), k for the k-th entry of "VR.MDM"; -1 when
// "VR.MDM" cannot be read ("Unable to find VR.MDM, exiting..." has been printed).
int ChooseModem();

// Shown as "Welcome to <version>". 0: the user chose to load the program; 1: to edit the configuration (the setup menus have
// run); -1: "VR.MDM" is missing and the program should end with status 1. The chosen modem's
// permanent initialisation goes to permanentInit (empty without one). A file that cannot be
// written is reported; the configuration stays in memory.
int FirstRunSetup(const char *version, std::string &permanentInit);

// The device COM1-COM4 open on this system, "(found)" when it exists, for the port question.
std::string PortDeviceNote(int port);

// The serial devices of this machine in one line of at most `width` characters
// ("Devices here: /dev/serial/by-id/usb-..., /dev/ttyUSB0"), "" when there are none.
std::string SerialDevicesHere(size_t width);
