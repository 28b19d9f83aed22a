/*
 * Maps pipe names onto Unix-domain socket paths inside one per-user directory. PipeDirectory uses
 * $XDG_RUNTIME_DIR when it is an absolute path to a directory we own, and otherwise falls back to
 * a per-uid directory under /tmp. EnsurePipeDirectory creates that directory and checks it.
 * PipePath strips an optional server and PIPE prefix and flattens the rest into one file name.
 * UserLoginName reads the environment first and the password database second.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsUsableRuntimeDir(const char *dir)
{
    if (!dir || dir[0] != '/')
        return false;
    struct stat st;
    // A relative path, a missing directory or one owned by another user sends PipeDirectory to
    // /tmp.
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Skips "\\SERVER" of a network pipe name, leaving the "\PIPE\..." part.
const char *SkipServer(const char *name)
{
    if (IsSeparator(name[0]) && IsSeparator(name[1])) {
        const char *p = name + 2;
        while (*p && !IsSeparator(*p))
            ++p;
        return p;
    }
    return name;
}

}

std::string PipeDirectory()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsUsableRuntimeDir(runtime))
        return std::string(runtime) + "/vantorel";
    return "/tmp/vantorel-" + std::to_string(static_cast<unsigned long>(getuid()));
}

int EnsurePipeDirectory()
{
    std::string dir = PipeDirectory();
    // EEXIST is accepted here; the lstat below then decides whether what already exists may be
    // used.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    struct stat st;
    // lstat: a symlink planted in /tmp by someone else must not redirect our sockets.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return -1;
    // Group or other permission bits are cleared. For example, mode 0755 becomes 0700.
    if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return -1;
    return 0;
}

std::string PipePath(const char *pipeName)
{
    if (!pipeName || !*pipeName)
        return "";
    // One leading slash marks an absolute path. Two leading separators fall through and are read
    // as a server prefix.
    if (pipeName[0] == '/' && pipeName[1] != '/')
        return pipeName;

    const char *name = SkipServer(pipeName);
    // strncasecmp makes "\pipe\x" and "\PIPE\x" both become "x". name[5] is in range whenever the
    // four letters matched.
    if (IsSeparator(name[0]) && strncasecmp(name + 1, "PIPE", 4) == 0 && IsSeparator(name[5]))
        name += 6;
    while (IsSeparator(*name))
        ++name;
    // These names would make the path the directory itself or its parent.
    if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return "";

    std::string leaf(name);
    // For example, "\PIPE\a/b" becomes "a_b" inside PipeDirectory().
    for (char &c : leaf)
        if (IsSeparator(c))
            c = '_';
    return PipeDirectory() + "/" + leaf;
}

std::string UserLoginName()
{
    for (const char *name : {"USER", "LOGNAME"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}
