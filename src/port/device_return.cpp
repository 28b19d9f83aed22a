#include "port/device_return.h"

#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/serial/device_watch.h"
#include "port/comm_device.h"
#include "port/comm_port.h"

void (*PortDeviceReturned)(const char *path) = nullptr;

namespace {

std::mutex WatchMutex;  // guards the thread object and the stop pipe
std::thread Watcher;
int StopPipe[2] = {-1, -1};

// Opens the device again in place of the one that vanished; true also when there is nothing
// left to do (the user reopened or closed the port meanwhile).
bool OpenReturned(const std::string &path, void *)
{
    std::unique_lock<std::shared_mutex> lock(LinkLock);
    if (!CommPort.LineGone || LinkDeviceOpen())
        return true;
    LinkDevice.ops = SerialBackend;
    if (SerialBackend->open(LinkDevice, path.c_str()) != 0) {
        LinkDevice.fd = -1;
        return false;
    }
    // A name still pointing at the dead device (a pty whose far end is gone) is not back.
    long count = 0;
    if (SerialBackend->waiting(LinkDevice, &count) == SERIAL_PEER_GONE) {
        SerialBackend->close(LinkDevice);
        LinkDevice.fd = -1;
        return false;
    }
    ++LinkOpenings;
    CommPort.LineGone = 0;
    return true;
}

void Watch(std::vector<std::string> names, int stopFd)
{
    const std::string path = WaitForDevice(names, stopFd, OpenReturned, nullptr);
    if (path.empty())
        return;
    ApplyLastLineSettings();
    NoteLinkStateChange();
    if (PortDeviceReturned)
        PortDeviceReturned(path.c_str());
}

void StopLocked()
{
    if (Watcher.joinable()) {
        (void)!write(StopPipe[1], "x", 1);
        Watcher.join();
    }
    for (int &fd : StopPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

}

void StartReturnWatch(const std::vector<std::string> &names)
{
    std::lock_guard<std::mutex> lock(WatchMutex);
    StopLocked();
    if (names.empty() || pipe2(StopPipe, O_CLOEXEC) != 0)
        return;
    Watcher = std::thread(Watch, names, StopPipe[0]);
}

void StopReturnWatch()
{
    std::lock_guard<std::mutex> lock(WatchMutex);
    StopLocked();
}
