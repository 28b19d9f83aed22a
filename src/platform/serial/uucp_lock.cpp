/*
 * Takes and releases UUCP-style lock files for serial lines, and records the files it holds in a
 * fixed table so they can be removed at exit or from a crash handler. TakeUucpLock builds one lock
 * path per name from UucpLockNames and creates each file exclusively with CreateLock. When a file
 * already exists, ReadLockPid and ProcessAlive tell a live holder from a stale file. Remember
 * records each file created, arms an atexit hook once and notes the owning PID. ReleaseUucpLock
 * and RemoveUucpLocksFromSignal clear table slots and unlink the files, and HeldMutex serialises
 * TakeUucpLock and ReleaseUucpLock.
 */
#include "platform/serial/uucp_lock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lock files we hold, in fixed buffers so that a signal handler can remove them.
constexpr int MaxHeld = 8;
constexpr size_t PathMax = 512;
// One slot per lock file; used is atomic so a signal handler reads a whole value, and path and
// device are plain arrays that need no allocation to read.
struct HeldLock {
    std::atomic<bool> used{false};
    char path[PathMax];
    char device[PathMax];
};
// At most MaxHeld (8) files at once; a ninth makes Remember fail, and TakeUucpLock then gives back
// everything it took in that call.
HeldLock Held[MaxHeld];
std::mutex HeldMutex;  // between threads; the signal path only reads
pid_t OwnerPid = 0;    // a forked child leaving must not remove its parent's locks

void RemoveAllAtExit()
{
    RemoveUucpLocksFromSignal();
}

bool Remember(const std::string &path, const char *device)
{
    // The atexit hook is registered only on the first lock taken, and it runs
    // RemoveUucpLocksFromSignal through RemoveAllAtExit.
    static bool atExitSet = false;
    if (!atExitSet) {
        std::atexit(RemoveAllAtExit);
        atExitSet = true;
    }
    // Set to the process that takes a lock; RemoveUucpLocksFromSignal compares getpid() with it,
    // so a forked child that exits removes nothing.
    OwnerPid = getpid();
    for (HeldLock &h : Held) {
        if (h.used)
            continue;
        std::snprintf(h.path, sizeof h.path, "%s", path.c_str());
        std::snprintf(h.device, sizeof h.device, "%s", device);
        h.used = true;
        return true;
    }
    return false;
}

// Returns the text after the last slash: "/dev/ttyUSB0" gives "ttyUSB0", a name with no slash
// comes back whole, and a path ending in "/" gives an empty string, which UucpLockNames skips.
std::string LastComponent(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The PID in a lock file: ASCII (ten characters and a newline, or any spacing), or the binary
// int of old UUCP. 0 when there is none.
long ReadLockPid(const std::string &path)
{
    // O_NOFOLLOW refuses a symbolic link placed as the lock, and any open failure counts as no
    // PID, so the caller treats the lock as stale.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    // Exactly sizeof(int) bytes with a byte below space at the start or at index 3 are taken as
    // the binary form; anything else is parsed as decimal text, with strtol skipping leading
    // spaces.
    if (n == sizeof(int) && (text[0] < ' ' || text[3] < ' ')) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    char *end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    // Gives 0 when no digits were read or the value is not between 1 and INT_MAX - 1.
    return end != text && pid > 0 && pid < INT_MAX ? pid : 0;
}

bool ProcessAlive(long pid)
{
    // Signal 0 only tests whether the process exists: success or EPERM (it exists but belongs to
    // another user) both mean alive, and ESRCH means gone.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Reads the command name from /proc without its newline for the in-use message, or "another
// program" when the file cannot be opened or is empty.
std::string ProgramOf(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return "another program";
    char name[64] = {};
    if (!std::fgets(name, sizeof name, f))
        name[0] = '\0';
    std::fclose(f);
    name[std::strcspn(name, "\n")] = '\0';
    return name[0] ? name : "another program";
}

// Creates the lock file with our PID; 0, EEXIST when another holds it, or the errno.
int CreateLock(const std::string &path)
{
    // O_EXCL makes creation atomic, so when two processes race for one name only one succeeds and
    // the other gets EEXIST.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    char text[16];
    // %10ld right-aligns the PID in ten characters before the newline; PID 4321, for example, is
    // written as six spaces, "4321" and "\n", eleven bytes.
    const int n = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = write(fd, text, static_cast<size_t>(n)) == n;
    close(fd);
    if (!written) {
        // A partly written file would hold a bad PID, so it is removed and EIO is reported.
        unlink(path.c_str());
        return EIO;
    }
    return 0;
}

}

// Puts the given name first, then the resolved name only when realpath succeeds and its last
// component differs. A null or empty path gives no names, and TakeUucpLock then takes nothing and
// returns UUCP_TAKEN.
std::vector<std::string> UucpLockNames(const char *devicePath)
{
    std::vector<std::string> names;
    const std::string given = LastComponent(devicePath ? devicePath : "");
    if (!given.empty())
        names.push_back(given);
    char resolved[PATH_MAX];
    if (devicePath && realpath(devicePath, resolved)) {
        const std::string real = LastComponent(resolved);
        if (!real.empty() && real != given)
            names.push_back(real);
    }
    return names;
}

// /run/lock is used when it is a directory; /var/lock is returned without being checked.
std::string UucpLockDirectory()
{
    struct stat st;
    if (stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode))
        return "/run/lock";
    return "/var/lock";
}

int TakeUucpLock(const char *devicePath, const std::string &lockDir, std::string &problem)
{
    std::lock_guard<std::mutex> lock(HeldMutex);
    std::vector<std::string> taken;
    // Undoes only the files taken in this call: it clears their table slots and unlinks them, and
    // locks from earlier calls stay.
    auto giveBack = [&] {
        for (const std::string &path : taken) {
            for (HeldLock &h : Held)
                if (h.used && path == h.path)
                    h.used = false;
            unlink(path.c_str());
        }
    };
    for (const std::string &name : UucpLockNames(devicePath)) {
        const std::string path = lockDir + "/LCK.." + name;
        int error = CreateLock(path);
        if (error == EEXIST) {
            const long pid = ReadLockPid(path);
            // Such a file is not pushed to taken, so a later failure in this call does not unlink
            // it.
            if (pid == getpid())
                continue;  // ours already (the line is being reopened)
            // pid is 0 for an unreadable or malformed file, which falls through to the stale-lock
            // path below.
            if (pid > 0 && ProcessAlive(pid)) {
                giveBack();
                problem = std::string(devicePath) + " is in use by " + ProgramOf(pid) + " (PID " +
                          std::to_string(pid) + ")";
                return UUCP_IN_USE;
            }
            // A lock its owner left behind when it died.
            unlink(path.c_str());
            // If another process recreated the file between the unlink and this retry, EEXIST
            // comes back and is reported below as in use.
            error = CreateLock(path);
        }
        if (error != 0) {
            giveBack();
            if (error == EEXIST) {
                problem = std::string(devicePath) + " is in use by another program (" + path + ")";
                return UUCP_IN_USE;
            }
            problem = "cannot write lock files in " + lockDir + " (" + std::strerror(error) +
                      "): other programs using the UUCP lock are not kept off the line";
            return UUCP_UNAVAILABLE;
        }
        taken.push_back(path);
        // The path is already in taken, so when the table is full giveBack removes this file too.
        if (!Remember(path, devicePath)) {
            giveBack();
            problem = "too many lock files";
            return UUCP_UNAVAILABLE;
        }
    }
    return UUCP_TAKEN;
}

// Matches held files by exactly this devicePath string, so the caller must pass the same text it
// gave TakeUucpLock.
void ReleaseUucpLock(const char *devicePath)
{
    std::lock_guard<std::mutex> lock(HeldMutex);
    for (HeldLock &h : Held) {
        if (h.used && std::strcmp(h.device, devicePath) == 0) {
            unlink(h.path);
            h.used = false;
        }
    }
}

// Uses only getpid, unlink and atomic stores and takes no mutex, so it can run from a signal
// handler or at exit.
void RemoveUucpLocksFromSignal()
{
    if (getpid() != OwnerPid)
        return;
    for (HeldLock &h : Held) {
        if (h.used) {
            unlink(h.path);
            h.used = false;
        }
    }
}
