// The "Directory" screen, where the user picks the working directory from the tree of its
// filesystem and makes or removes directories, and the drive chooser, which picks another
// mounted filesystem.
#pragma once
#include <string>

// "CHANGE DIR": ENTER sets WorkingDir to the cursor's directory, ESC leaves it as it was.
void DirectoryScreen();

// "CHANGE DRIVE": drops the cached tree; a chosen filesystem becomes WorkingDir.
void DriveChooser();

// The root of the tree shown for a working directory: its filesystem's mount point. Tests
// point it at a scratch directory.
extern std::string (*DirectoryTreeRoot)(const std::string &workingDir);
