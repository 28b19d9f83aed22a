// The program's working directory: where the shell starts, downloads without a download
// directory land and transfer prompts look. It is the current directory at start-up until the
// directory screen or the drive chooser changes it.
#pragma once
#include <string>

constexpr int WorkingDirSize = 256;
extern char WorkingDir[WorkingDirSize];

// Takes the current directory when WorkingDir is still empty.
void InitWorkingDir();
// Sets WorkingDir; false (unchanged) when the path does not fit.
bool SetWorkingDir(const char *path);

// path completed with the working directory ("." while there is none) where it is not
// absolute; a final '/' removed.
std::string MakeFullPath(const std::string &path);
