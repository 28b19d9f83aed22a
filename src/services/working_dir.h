// The program's working directory: where the shell starts, downloads without a download
// directory land and transfer prompts look. It is the program's directory at start-up until
// the directory screen or the drive chooser changes it.
#pragma once
#include <string>

constexpr int WorkingDirSize = 256;
extern char WorkingDir[WorkingDirSize];

// Takes the current directory when WorkingDir is still empty.
void InitWorkingDir();
// Sets WorkingDir; false (unchanged) when the path does not fit.
bool SetWorkingDir(const char *path);

// Where VR.CFG and its companions live: the directory named with --dir (or $VR_DIR), else
// the current directory when it holds VR.CFG, else the user's configuration directory
// ($XDG_CONFIG_HOME/vantorel, ~/.config/vantorel).
struct ProgramDir {
    std::string path;
    bool userConfig = false;   // the user's configuration directory was chosen
};
ProgramDir ChooseProgramDir(const std::string &dirOption);

// Makes the directory (with its parents) when it is missing and makes it the current one.
// 0, or -1 with the reason in `problem`.
int EnterProgramDir(const ProgramDir &dir, std::string &problem);

// Whether the program runs in the user's configuration directory (EnterProgramDir chose it).
bool InUserConfigDir();

// Where downloads go when the program keeps its files in the user's configuration directory
// and the setup names no download directory: $XDG_DOWNLOAD_DIR, else ~/Downloads/vantorel.
std::string UserDownloadDir();

// mkdir -p; 0, or -1 with errno.
int MakeDirectories(const std::string &path);

// path completed with the working directory ("." while there is none) where it is not
// absolute; a final '/' removed.
std::string MakeFullPath(const std::string &path);
