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
