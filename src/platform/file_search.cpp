/*
 * Answers questions about the file system with stat, readdir, fnmatch, realpath and statvfs; each
 * function stands alone and no state is shared. The listing functions open dir, or "." when it is
 * empty, and return names sorted in byte order.
 */
#include "platform/file_search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

std::vector<FoundFile> MatchFiles(const std::string &dir, const std::string &pattern, bool caseFold)
{
    std::vector<FoundFile> found;
    const std::string where = dir.empty() ? "." : dir;
    DIR *d = opendir(where.c_str());
    if (!d)
        return found;
    // FNM_PERIOD lets a leading '.' match only a literal '.' in the pattern, so "*" leaves hidden
    // files out.
    const int flags = FNM_PERIOD | (caseFold ? FNM_CASEFOLD : 0);
    while (const dirent *e = readdir(d)) {
        if (fnmatch(pattern.c_str(), e->d_name, flags) != 0)
            continue;
        struct stat st {};
        const std::string path = where + "/" + e->d_name;
        // stat follows links, so a link to a normal file is listed under the link's name with the
        // target's size.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.push_back({e->d_name, static_cast<long long>(st.st_size)});
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const FoundFile &a, const FoundFile &b) { return a.name < b.name; });
    return found;
}

std::vector<std::string> NamesStartingWith(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> names;
    const std::string where = dir.empty() ? "." : dir;
    DIR *d = opendir(where.c_str());
    if (!d)
        return names;
    const bool hidden = !prefix.empty() && prefix[0] == '.';
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        // An empty prefix matches every name. "." and ".." are dropped even when the prefix starts
        // with '.'.
        if (name == "." || name == ".." || (name[0] == '.' && !hidden) || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        if (stat((where + "/" + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            names.push_back(name + "/");
        else if (S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsDirectoryPath(const std::string &path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsNormalFile(const char *path, bool executable)
{
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return !executable || access(path, X_OK) == 0;
}

long long FreeDiskBytes(const char *path)
{
    struct statvfs vfs {};
    if (!path || statvfs(*path ? path : ".", &vfs) != 0)
        return -1;
    // The result is the blocks free to unprivileged users times the fragment size: 1000 blocks of
    // 4096 bytes give 4096000.
    return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
}

std::vector<std::string> SearchPathDirectories()
{
    std::vector<std::string> dirs;
    const char *path = std::getenv("PATH");
    if (!path)
        return dirs;
    std::string part;
    for (const char *p = path;; ++p) {
        // Each ':' and the final terminator close one entry, and an empty entry stands for the
        // current directory. "/bin::/usr/bin:" gives "/bin", ".", "/usr/bin", ".".
        if (*p == ':' || *p == 0) {
            dirs.push_back(part.empty() ? "." : part);
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
    }
    return dirs;
}

std::string MountPointOf(const std::string &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.empty() ? "." : path.c_str(), resolved))
        return "/";
    std::string at = resolved;
    struct stat st {};
    if (stat(at.c_str(), &st) != 0)
        return "/";
    // Climbs while the parent is on the same device. For /home/u/f with /home mounted separately,
    // /home/u and /home share st_dev but / does not, so /home is returned.
    while (at != "/") {
        const size_t slash = at.rfind('/');
        const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
        struct stat up {};
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
            break;
        at = parent;
    }
    return at;
}
