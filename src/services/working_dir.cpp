#include "services/working_dir.h"

#include <climits>
#include <cstring>
#include <unistd.h>

char WorkingDir[WorkingDirSize] = "";

void InitWorkingDir()
{
    if (WorkingDir[0] != '\0')
        return;
    char path[PATH_MAX];
    if (getcwd(path, sizeof path))
        SetWorkingDir(path);
}

bool SetWorkingDir(const char *path)
{
    if (!path || std::strlen(path) >= sizeof WorkingDir)
        return false;
    std::strcpy(WorkingDir, path);
    return true;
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
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}
