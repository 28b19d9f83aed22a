// Inside the link: the device, the lock that keeps it from closing under a request, and the
// receive queue. Only src/port/ includes this.
#pragma once
#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "platform/serial/serial.h"
#include "port/receive_queue.h"

extern SerialDevice LinkDevice;
// Shared by requests and transfers, exclusive while the device opens or closes.
extern std::shared_mutex LinkLock;
extern ReceiveQueue LinkQueue;
extern std::atomic<uint64_t> LinkBytesSent;
// Counts the openings of the device, so that news about one opening is not applied to the next.
extern std::atomic<uint64_t> LinkOpenings;

inline bool LinkDeviceOpen() { return LinkDevice.ops != nullptr && LinkDevice.fd >= 0; }

// Runs f(device, ops) under the shared lock when the device is open; -1 otherwise.
template <class F>
long WithLink(F f)
{
    std::shared_lock<std::shared_mutex> lock(LinkLock);
    if (!LinkDeviceOpen() || LinkDevice.closing)
        return -1;
    return f(LinkDevice, *LinkDevice.ops);
}

// The link opened, closed, lost its pipe or the reader was suspended or resumed.
void NoteLinkStateChange();

// The serial device of that opening hung up or was unplugged: close it and report carrier lost
// until the next opening or hang-up opens it again. Nothing happens when it was reopened
// meanwhile. Called without LinkLock held.
void DropVanishedDevice(uint64_t opening);
