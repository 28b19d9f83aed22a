// The "Directory" screen, where the user picks the working directory from the tree of its
// drive and makes or removes directories, and the drive chooser, which picks another drive
// (the home directory, the root, another mounted filesystem).
#pragma once
#include <string>
#include <vector>

// "CHANGE DIR": ENTER sets WorkingDir to the cursor's directory, ESC leaves it as it was.
void DirectoryScreen();

// "CHANGE DRIVE": drops the cached tree; a chosen filesystem becomes WorkingDir.
void DriveChooser();

// The drive that holds path: the deepest of them (the home directory before "/").
std::string DriveHolding(const std::string &path, const std::vector<std::string> &drives);

// The root of the tree shown for a working directory: the drive that holds it. Tests point
// it at a scratch directory.
std::string TreeRootOf(const std::string &workingDir);
extern std::string (*DirectoryTreeRoot)(const std::string &workingDir);
