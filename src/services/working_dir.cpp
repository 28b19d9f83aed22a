/*
 * Holds the working directory string, and picks, creates and enters the directory for the
 * program's files. ChooseProgramDir decides the place, and EnterProgramDir creates and enters it
 * and records whether the user configuration directory was chosen, which InUserConfigDir then
 * reports.
 */
#include "services/working_dir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config_file.h"
#include "config/file_names.h"
#include "platform/fs/directory_ops.h"

char WorkingDir[WorkingDirSize] = "";

namespace {
bool UserConfigChosen = false;

std::string HomeDirectory()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    // An unset or empty HOME falls back to the password entry; with neither, the result is empty.
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgDirectory(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && value[0] == '/' ? value : "";
}
}

void InitWorkingDir()
{
    // A directory already set is kept; a failed getcwd leaves WorkingDir empty.
    if (WorkingDir[0] != '\0')
        return;
    char path[PATH_MAX];
    if (getcwd(path, sizeof path))
        SetWorkingDir(path);
}

bool SetWorkingDir(const char *path)
{
    // A path of WorkingDirSize characters or more is refused, so the terminating NUL always fits.
    if (!path || std::strlen(path) >= sizeof WorkingDir)
        return false;
    std::strcpy(WorkingDir, path);
    return true;
}

ProgramDir ChooseProgramDir(const std::string &dirOption)
{
    if (!dirOption.empty())
        return {dirOption, false};
    const char *fromEnvironment = std::getenv("VR_DIR");
    if (fromEnvironment && *fromEnvironment)
        return {fromEnvironment, false};
    if (ExistsNoCase(ConfigFileName))
        return {".", false};
    std::string base = XdgDirectory("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = HomeDirectory();
        // Example: with no option, no VR_DIR, no configuration file in the current directory,
        // XDG_CONFIG_HOME unset and HOME /home/u, the result is /home/u/.config/vantorel with
        // userConfig true.
        base = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return {base + "/vantorel", true};
}

int MakeDirectories(const std::string &path)
{
    struct stat st;
    // An empty path or an existing directory succeeds at once; an existing non-directory fails
    // with ENOTDIR.
    if (path.empty() || stat(path.c_str(), &st) == 0)
        return path.empty() || S_ISDIR(st.st_mode) ? 0 : (errno = ENOTDIR, -1);
    const size_t slash = path.find_last_of('/');
    // Parents are made first, and slash > 0 stops the recursion at a path such as /a. For a/b/c
    // with only a present, a/b is made, then a/b/c.
    if (slash != std::string::npos && slash > 0 && MakeDirectories(path.substr(0, slash)) != 0)
        return -1;
    // EEXIST counts as success, for a directory that appeared after the stat.
    if (MakeDirectory(path.c_str()) != 0 && errno != EEXIST)
        return -1;
    return 0;
}

int EnterProgramDir(const ProgramDir &dir, std::string &problem)
{
    if (MakeDirectories(dir.path) != 0 || chdir(dir.path.c_str()) != 0) {
        problem = "cannot use " + dir.path + " for its files: " + std::strerror(errno);
        return -1;
    }
    UserConfigChosen = dir.userConfig;
    return 0;
}

bool InUserConfigDir()
{
    return UserConfigChosen;
}

std::string UserDownloadDir()
{
    const std::string xdg = XdgDirectory("XDG_DOWNLOAD_DIR");
    if (!xdg.empty())
        return xdg;
    const std::string home = HomeDirectory();
    return home.empty() ? "" : home + "/Downloads/vantorel";
}

std::string MakeFullPath(const std::string &path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        std::string base = WorkingDir[0] ? WorkingDir : ".";
        if (!full.empty() && base.back() != '/')
            base += '/';
        full = base + full;
    }
    // Example: WorkingDir /home/u and path dl/ give /home/u/dl; an empty path gives the base
    // itself, and / stays /.
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}
