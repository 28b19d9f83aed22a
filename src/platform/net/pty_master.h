// A pty that this program serves as the far end: the master side is ours, the slave is the
// serial port another program opens.
#pragma once
#include <string>

// A new master (non-blocking, close-on-exec) whose slave starts raw; slavePath gets the
// slave's name. The descriptor, or -1.
int OpenPtyMaster(std::string &slavePath);

// 1 while a program has the slave open, 0 when none has (or the last one closed it).
int PtySlaveInUse(int masterFd);

// Points link at target. Only a symlink may be replaced; 0, or -1 with errno (EEXIST when
// something else is there).
int PlaceSymlink(const std::string &target, const std::string &link);

// Removes link if it still points at target.
void RemoveSymlinkTo(const std::string &target, const std::string &link);
