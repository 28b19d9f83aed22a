// Waiting for a serial device to come back: an unplugged USB adapter plugged in again, a pty
// recreated at the same link. inotify on the directories that hold the names, so nothing
// wakes while nothing changes there.
#pragma once
#include <string>
#include <vector>

// The /dev/serial/by-id (and by-path) names that lead to the same device as `path`, so that
// an adapter that comes back under another ttyUSB number is still found.
std::vector<std::string> StableDeviceNames(const std::string &path);

// The serial devices of this machine for a user to choose from: /dev/serial/by-id names, then
// ttyUSB, ttyACM and ttyS devices that exist, each once.
std::vector<std::string> ListSerialDevices();

// The folder ListSerialDevices takes as "/" (its names are given as under "/"): the machine's
// root unless tests point it at a tree of their own. Set before any thread lists devices.
void SetSerialDeviceRoot(const std::string &root);

// Waits until one of `paths` exists and `tryOpen` accepts it (it opens the device; false when
// that fails, as it may while udev still sets the permissions), or until `stopFd` becomes
// readable. Returns the accepted path, or "" when stopped or watching failed.
std::string WaitForDevice(const std::vector<std::string> &paths, int stopFd,
                          bool (*tryOpen)(const std::string &path, void *context), void *context);
