/*
 * Lists, makes and removes directories through descriptors and the *at calls without following
 * symbolic links, and builds the list of drives from $HOME, the root and /proc/self/mounts.
 * ForEachEntry underlies both listing and removal: it reads a duplicate of the caller's
 * descriptor, so that descriptor stays open for the fstatat and unlinkat calls that use it. Drives
 * relies on MountedFilesystems, which drops pseudo filesystems both by type and by where they are
 * mounted.
 */
#include "platform/directory_ops.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Walks the entries of the directory open at fd through a duplicate, so fd stays usable.
template <typename F>
void ForEachEntry(int fd, F visit)
{
    // closedir also closes the descriptor fdopendir took, so the listing works on a copy. The copy
    // shares its file offset with fd, which is why rewinddir below starts again from the first
    // entry.
    const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0)
        return;
    DIR *dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return;
    }
    ::rewinddir(dir);
    while (const dirent *e = ::readdir(dir))
        visit(e->d_name);
    ::closedir(dir);
}

bool PseudoFilesystem(const std::string &type, const std::string &where)
{
    static const std::set<std::string> pseudo = {
        "proc", "sysfs", "devpts", "devtmpfs", "cgroup", "cgroup2", "mqueue", "securityfs",
        "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
        "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs"};
    if (pseudo.count(type))
        return true;
    // A prefix counts only at a path boundary: "/dev" and "/dev/shm" match, "/devices" does not.
    for (const char *top : {"/proc", "/sys", "/dev", "/run"}) {
        const size_t n = std::strlen(top);
        if (where.compare(0, n, top) == 0 && (where.size() == n || where[n] == '/'))
            return true;
    }
    return false;
}

}  // namespace

int OpenDirectoryPath(const char *path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenDirectoryAt(int dirFd, const char *name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void CloseDirectory(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

std::vector<std::string> PlainSubdirectories(int fd)
{
    std::vector<std::string> names;
    struct stat self {};
    // The directory's own device is the reference. A subdirectory with another st_dev is the mount
    // point of another filesystem and is left out.
    if (::fstat(fd, &self) != 0)
        return names;
    ForEachEntry(fd, [&](const char *name) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            return;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(st.st_mode) && st.st_dev == self.st_dev)
            names.emplace_back(name);
    });
    return names;
}

bool IsSubdirectoryAt(int fd, const char *name)
{
    struct stat st {};
    return ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::string RealDirectoryPath(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::vector<std::string> Drives()
{
    std::vector<std::string> drives;
    const auto add = [&drives](const std::string &where) {
        if (std::find(drives.begin(), drives.end(), where) == drives.end())
            drives.push_back(where);
    };
    const char *home = std::getenv("HOME");
    struct stat st {};
    // HOME is taken only when it is absolute and names an existing directory. It is resolved so
    // that it compares equal to a mount point listed later and is not added twice.
    if (home && home[0] == '/' && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode))
        add(RealDirectoryPath(home));
    add("/");
    for (const std::string &where : MountedFilesystems())
        add(where);
    return drives;
}

int MakeDirectory(const char *path)
{
    return ::mkdir(path, 0777);
}

int RemoveDirectoryWithFiles(const char *path)
{
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return -1;
    if (S_ISLNK(st.st_mode))
        return ::unlink(path);
    const int fd = OpenDirectoryPath(path);
    if (fd < 0)
        return -1;
    std::vector<std::string> files;
    ForEachEntry(fd, [&](const char *name) {
        struct stat e {};
        // Names with a leading '.' are skipped, and so are subdirectories and other types. A
        // directory holding any of these still has entries afterwards, and the rmdir below returns
        // -1.
        if (name[0] != '.' && ::fstatat(fd, name, &e, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(e.st_mode) || S_ISLNK(e.st_mode)))
            files.emplace_back(name);
    });
    for (const std::string &name : files)
        ::unlinkat(fd, name.c_str(), 0);
    ::close(fd);
    return ::rmdir(path);
}

std::vector<std::string> MountedFilesystems()
{
    std::vector<std::string> points;
    FILE *mounts = ::setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return {"/"};
    std::set<std::string> seen;
    while (const mntent *m = ::getmntent(mounts)) {
        const std::string where = m->mnt_dir;
        if (PseudoFilesystem(m->mnt_type, where) || !seen.insert(where).second)
            continue;
        points.push_back(where);
    }
    ::endmntent(mounts);
    // With nothing readable or everything filtered out, the root still stands for one drive.
    if (points.empty())
        points.push_back("/");
    return points;
}
