/*
 * Finds, reads and writes the program's data files on a case-sensitive file system. ResolveNoCase
 * matches the last path component without regard to case, and DataFilePath adds fallback
 * directories to that search. ReplaceFile writes to a sibling file named "<target>.tmp<pid>-<n>"
 * and renames it over the target. RemoveStale later deletes those siblings whose pid no longer
 * names a live process, so the name built by TempSuffix and the parsing in TempOwner must stay in
 * agreement.
 */
#include "config/file_names.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void SplitPath(const std::string &path, std::string &dir, std::string &base)
{
    // A bare name gets the directory "."; "/VR.CFG" keeps "/" as its directory; a trailing slash
    // leaves base empty.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

std::string Join(const std::string &path, const std::string &base)
{
    const size_t slash = path.rfind('/');
    // Keeps everything up to and including the last slash, so "cfg/vr.cfg" joined with "VR.CFG"
    // gives "cfg/VR.CFG".
    return slash == std::string::npos ? base : path.substr(0, slash + 1) + base;
}

} // namespace

int ReadRegularFile(const std::string &path, size_t limit, std::vector<uint8_t> &bytes,
                    long long *size, int *readErrno)
{
    if (readErrno)
        *readErrno = 0;
    // O_NONBLOCK lets open return at once on a FIFO that has no writer, and the fstat test below
    // then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    if (size)
        *size = st.st_size;
    // Reads at most `limit` bytes even from a larger file, while *size still reports the full
    // size.
    const size_t want = static_cast<size_t>(st.st_size) < limit ? static_cast<size_t>(st.st_size) : limit;
    bytes.assign(want, 0);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && readErrno)
            *readErrno = errno;
        // An error or end of file stops the loop; the bytes read so far are kept and 0 is still
        // returned.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return 0;
}

std::string ResolveNoCase(const std::string &path)
{
    struct stat st;
    // An existing exact spelling wins before any directory scan is made.
    if (path.empty() || ::stat(path.c_str(), &st) == 0)
        return path;
    std::string dir, base;
    SplitPath(path, dir, base);
    if (base.empty())
        return path;
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr)
        return path;
    std::string found;
    // Takes the first case-insensitive match in readdir order, so when several spellings exist the
    // one returned depends on that order.
    while (const dirent *e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, base.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found.empty() ? path : Join(path, found);
}

bool ExistsNoCase(const std::string &path)
{
    struct stat st;
    return ::stat(ResolveNoCase(path).c_str(), &st) == 0;
}

namespace {

// The file a save really replaces: a symbolic link is followed to the file it names.
std::string ReplacedTarget(const std::string &path)
{
    char real[PATH_MAX];
    struct stat lst;
    // Only a path that is itself a link is resolved. If realpath fails, for example on a dangling
    // link, the path is used unchanged.
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
}

std::string TempSuffix(long pid, unsigned counter)
{
    return ".tmp" + std::to_string(pid) + "-" + std::to_string(counter);
}

// The pid in a name "<base>.tmp<pid>-<n>", or 0 when the name is not of that form. An empty
// base stands for any file's name.
long TempOwner(const std::string &name, const std::string &base)
{
    if (base.empty()) {
        const size_t at = name.rfind(".tmp");
        // With no base, the last ".tmp" splits the name: "VR.MAC.tmp412-3" is parsed with base
        // "VR.MAC". A name that begins with ".tmp" gives 0.
        return at == std::string::npos || at == 0 ? 0 : TempOwner(name, name.substr(0, at));
    }
    const std::string lead = base + ".tmp";
    if (name.compare(0, lead.size(), lead) != 0)
        return 0;
    const char *p = name.c_str() + lead.size();
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(p, &end, 10);
    // Requires a leading digit (strtol alone would accept a sign or spaces), a positive pid
    // without overflow, then '-' and one or more digits: "VR.CFG.tmp412-3" yields 412, while
    // "VR.CFG.tmp412-" yields 0.
    if (end == p || *end != '-' || pid <= 0 || errno != 0 || !std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    const char *n = end + 1;
    if (!*n)
        return 0;
    for (; *n; ++n)
        if (!std::isdigit(static_cast<unsigned char>(*n)))
            return 0;
    return pid;
}

bool ProcessGone(long pid)
{
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int WriteAll(int fd, const void *data, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write is reported as EIO, so that -1 always comes with a meaningful
            // errno.
            if (n == 0)
                errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int CreateNewFile(const std::string &path, const void *data, size_t size, std::string &error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    int rc = WriteAll(fd, data, size);
    // EINVAL from fsync means the file cannot be synced at all, and it is not treated as a
    // failure.
    if (rc == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        rc = -1;
    // Saved before close, which could overwrite errno.
    int err = errno;
    if (::close(fd) != 0 && rc == 0) {
        rc = -1;
        err = errno;
    }
    if (rc != 0) {
        ::unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(err);
        return -1;
    }
    return 0;
}

int ReplaceFile(const std::string &path, const void *data, size_t size, std::string &error)
{
    const std::string target = ReplacedTarget(path);

    struct stat old;
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return -1;
    }

    // The counter persists across calls, so repeated saves in one process get fresh names. Up to
    // 100 names are tried while they already exist; any other error stops the loop at once.
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = target + TempSuffix(::getpid(), counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Only the permission bits of the old file are applied to the new one.
    if (hadOld)
        (void)::fchmod(fd, old.st_mode & 0777);

    // Captures errno before close and unlink can change it. fd is set to -1 once it has been
    // closed, so it is never closed twice.
    auto fail = [&](const char *what) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        error = std::string(what) + " " + path + ": " + std::strerror(err);
        return -1;
    };

    if (WriteAll(fd, data, size) != 0)
        return fail("cannot write");
    if (::fsync(fd) != 0 && errno != EINVAL)
        return fail("cannot write");
    const int rc = ::close(fd);
    fd = -1;
    if (rc != 0)
        return fail("cannot write");
    // Renaming onto the resolved target replaces the file a link points to and leaves the link
    // itself in place.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail("cannot replace");
    return 0;
}

namespace {

int RemoveStale(const std::string &dir, const std::string &base)
{
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr)
        return 0;
    std::vector<std::string> stale;
    while (const dirent *e = ::readdir(d)) {
        const long pid = TempOwner(e->d_name, base);
        // Skips this process's own temporary files and any whose owner is still running.
        if (pid != 0 && pid != ::getpid() && ProcessGone(pid))
            stale.push_back(e->d_name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string &name : stale) {
        struct stat st;
        const std::string full = dir + "/" + name;
        // The lstat and S_ISREG test keeps a directory or link that happens to carry such a name
        // from being removed.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0)
            ++removed;
    }
    return removed;
}

}

int RemoveStaleReplacements(const std::string &path)
{
    std::string dir, base;
    // Resolves a link first, because ReplaceFile puts its temporary file beside the link's target.
    SplitPath(ReplacedTarget(path), dir, base);
    return base.empty() ? 0 : RemoveStale(dir, base);
}

int RemoveStaleReplacementsIn(const std::string &dir)
{
    // An empty base makes TempOwner accept a temporary name belonging to any file.
    return RemoveStale(dir.empty() ? std::string(".") : dir, std::string());
}

std::string DataFilePath(const char *name)
{
    // Only the current directory is searched without regard to case; the other directories are
    // tried under the exact name and must hold a regular file.
    if (ExistsNoCase(name))
        return ResolveNoCase(name);
    for (const char *dir : {VR_DATADIR, VR_BUILD_DATADIR, VR_SOURCE_DATADIR}) {
        const std::string path = std::string(dir) + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return name;
}
