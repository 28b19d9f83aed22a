/*
 * Finds serial devices by name and waits for one to appear. Names are resolved with realpath, and
 * the by-id and by-path links that lead to the same device node are collected. WaitForDevice uses
 * inotify to watch the nearest existing directory of each wanted path. After every batch of events
 * it probes all the paths again, until tryOpen accepts one or stopFd becomes readable.
 * ListSerialDevices reads under DeviceRoot, which SetSerialDeviceRoot sets before any listing.
 */
#include "platform/serial/device_watch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Resolved(const std::string &path)
{
    char buf[PATH_MAX];
    // Empty when the path does not resolve, for example a link whose device is unplugged; callers
    // treat empty as absent.
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::vector<std::string> LinksIn(const char *dir)
{
    // Full paths of the entries of dir, skipping every name that starts with a dot, in sorted
    // order; empty when dir cannot be opened.
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    if (!d)
        return names;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(std::string(dir) + "/" + e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The nearest directory above `path` that exists: where its name will appear, or the
// directory that will hold it (/dev/serial/by-id itself goes with the last adapter).
std::string NearestExistingDir(std::string path)
{
    for (;;) {
        const size_t slash = path.find_last_of('/');
        // A relative name with no slash left falls back to the current directory.
        if (slash == std::string::npos)
            return ".";
        // Cutting at a leading slash keeps "/" rather than an empty string; "/dev/serial/by-id/x"
        // tries "/dev/serial/by-id", then "/dev/serial", then "/dev".
        path.resize(slash == 0 ? 1 : slash);
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return path;
        if (path == "/")
            return path;
    }
}

// Watches (again) the directories of every name; old watches on directories that are gone
// vanish by themselves.
void AddWatches(int fd, const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        (void)inotify_add_watch(fd, NearestExistingDir(p).c_str(),
                                IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
}

}

std::vector<std::string> StableDeviceNames(const std::string &path)
{
    std::vector<std::string> names;
    const std::string device = Resolved(path);
    if (device.empty())
        return names;
    for (const char *dir : {"/dev/serial/by-id", "/dev/serial/by-path"})
        for (const std::string &link : LinksIn(dir))
            if (link != path && Resolved(link) == device)
                names.push_back(link);
    return names;
}

namespace {
std::string DeviceRoot;  // "" for the machine's own
}

void SetSerialDeviceRoot(const std::string &root)
{
    // "/" is stored as empty so that prefixing gives "/dev", not "//dev", and the substr offsets
    // below strip exactly the root.
    DeviceRoot = root == "/" ? "" : root;
}

std::vector<std::string> ListSerialDevices()
{
    std::vector<std::string> devices;
    for (const std::string &entry : LinksIn((DeviceRoot + "/dev/serial/by-id").c_str()))
        devices.push_back(entry.substr(DeviceRoot.size()));
    std::vector<std::string> plain;
    for (const std::string &entry : LinksIn((DeviceRoot + "/dev").c_str())) {
        // The extra 5 skips "/dev/" after the root, leaving the bare name to test against the
        // prefixes.
        const std::string name = entry.substr(DeviceRoot.size() + 5);
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 || name.rfind("ttyS", 0) == 0)
            plain.push_back(entry.substr(DeviceRoot.size()));
    }
    // ttyS2 before ttyS10.
    std::stable_sort(plain.begin(), plain.end(), [](const std::string &a, const std::string &b) {
        // Shorter names come first, so ttyS9 (5 characters) sorts before ttyACM0 (7).
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    devices.insert(devices.end(), plain.begin(), plain.end());
    return devices;
}

std::string WaitForDevice(const std::vector<std::string> &paths, int stopFd,
                          bool (*tryOpen)(const std::string &path, void *context), void *context)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return "";
    std::string found;
    for (;;) {
        // Added on every pass, so a directory created since, such as /dev/serial/by-id with the
        // first adapter, is watched from then on.
        AddWatches(fd, paths);
        // Looked at after the watches are set, so that nothing created in between is missed.
        for (const std::string &p : paths) {
            if (access(p.c_str(), F_OK) == 0 && tryOpen(p, context)) {
                found = p;
                break;
            }
        }
        if (!found.empty())
            break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        char events[4096];
        // The descriptor is non-blocking, so this drains the queued events and stops once none are
        // left; their content is not needed because each pass rechecks every path.
        while (read(fd, events, sizeof events) > 0) {
        }
    }
    close(fd);
    return found;
}
