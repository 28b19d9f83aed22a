// UUCP lock files as minicom and cu keep them: "LCK..<name>" in /run/lock (or /var/lock),
// holding the owner's PID in ten characters and a newline. They keep those programs and us
// off one line; flock and TIOCEXCL alone do not stop them.
#pragma once
#include <string>
#include <vector>

enum : int { UUCP_TAKEN = 0, UUCP_IN_USE = -1, UUCP_UNAVAILABLE = 1 };

// The files a lock of one device consists of: its name as given (what minicom locks) and the
// name of the device it resolves to, when that differs ("/dev/serial/by-id/usb-X" and
// "ttyUSB0"), so that a program naming the line either way finds it taken.
std::vector<std::string> UucpLockNames(const char *devicePath);

// The directory the locks go in: /run/lock, else /var/lock, whichever exists.
std::string UucpLockDirectory();

// Takes the locks of devicePath in lockDir. A lock whose PID is dead (or unreadable) is
// removed first. UUCP_IN_USE when a live process holds one, `problem` then saying
// "<device> is in use by <program> (PID n)"; UUCP_UNAVAILABLE when lockDir cannot take files,
// `problem` saying so. The files taken are recorded for ReleaseUucpLock and the exit paths.
int TakeUucpLock(const char *devicePath, const std::string &lockDir, std::string &problem);

// Removes the lock files of devicePath that this process holds.
void ReleaseUucpLock(const char *devicePath);

// Removes every lock file this process holds; safe in a signal handler.
void RemoveUucpLocksFromSignal();
