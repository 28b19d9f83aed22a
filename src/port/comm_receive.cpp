// The receive side: pumping the device into the receive queue, the port reader, and the
// consumers' operations on the queue.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/thread/sync.h"
#include "port/comm_device.h"
#include "port/comm_port.h"

namespace {

// One pump at a time; a pump that finds another running gives up after 5 ms.
std::mutex PumpGate;

bool TakePumpGate()
{
    for (int tries = 0; tries < 5; ++tries) {
        if (PumpGate.try_lock())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return PumpGate.try_lock();
}

// Reads go into this block (its owner is whoever holds PumpGate) and are copied into the
// queue: nothing is allocated per read, and a read asks for at least a queue's ReadBlock.
constexpr size_t ReadBlockSize = 16 * 1024;
uint8_t ReadBlock[ReadBlockSize];
// The last read filled all it asked for, so more is likely waiting (set under PumpGate).
std::atomic<bool> LastReadFilled{false};

std::mutex StateMutex;
std::condition_variable StateChanged;
uint64_t StateSerial = 0;
bool ReaderStopRequested = false;
bool ReaderSuspended = false;
bool ConsumerReads = false;  // the consumer reads the device itself; the reader stands aside
int ReadersRunning = 0;
std::thread ReaderThread;

bool ReaderActive()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    return ReadersRunning > 0 && !ReaderSuspended && !ConsumerReads;
}

bool Suspended()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    return ReaderSuspended;
}

// Something to read from: an open device that has not vanished, and for a pipe one that is
// still connected.
bool LinkReadable()
{
    return CommPort.OpenNumber != 0 && !CommPort.LineGone && (!CommPort.IsPipe || CommPort.PipeUp);
}

constexpr long PipeGone = -2, DeviceGone = -3;

long PumpDevice()
{
    // No room worth a read: what stays behind waits in the device.
    const size_t room = LinkQueue.ReaderRoom();
    if (room == 0)
        return 0;
    uint64_t opening = 0;
    const size_t want = room < ReadBlockSize ? room : ReadBlockSize;
    LastReadFilled = false;
    long got = WithLink([&](SerialDevice &d, const SerialOps &ops) -> long {
        opening = LinkOpenings;
        if (CommPort.IsPipe && !CommPort.PipeUp)
            return 0;
        long n = ops.read(d, ReadBlock, want);
        if (n > 0)
            return n;
        // Nothing came: find out whether the far end went away.
        long count = 0;
        int r = ops.waiting(d, &count);
        if (r == SERIAL_PEER_GONE) {
            if (!CommPort.IsPipe)
                return DeviceGone;
            CommPort.PipeUp = 0;
            return PipeGone;
        }
        return 0;
    });
    if (got == PipeGone) {
        NoteLinkStateChange();
        return 0;
    }
    if (got == DeviceGone) {
        DropVanishedDevice(opening);
        return 0;
    }
    if (got <= 0)
        return 0;
    LinkQueue.Append(ReadBlock, static_cast<size_t>(got));
    LastReadFilled = static_cast<size_t>(got) == want;
    return got;
}

// Waits for a state change or ms, whichever comes first.
void NapUnlessChanged(uint64_t seen, int ms)
{
    std::unique_lock<std::mutex> lock(StateMutex);
    StateChanged.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return StateSerial != seen || ReaderStopRequested; });
}

}

void NoteLinkStateChange()
{
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        ++StateSerial;
    }
    StateChanged.notify_all();
}

long PumpPort()
{
    if (!TakePumpGate())
        return 0;
    std::lock_guard<std::mutex> hold(PumpGate, std::adopt_lock);
    if (Suspended())
        return 0;  // an external program owns the port
    return PumpDevice();
}

void PortReaderLoop()
{
    // The driver's buffer must be emptied even when the rest of the program is busy; without
    // the privilege for a negative nice value this quietly stays at the default.
    SetThreadNice(-10);
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        ++ReadersRunning;
    }
    bool lastFilled = false;
    for (;;) {
        uint64_t seen;
        {
            std::unique_lock<std::mutex> lock(StateMutex);
            // Nothing to read: sleep until the link changes.
            StateChanged.wait(lock, [] {
                return ReaderStopRequested || (!ReaderSuspended && !ConsumerReads && LinkReadable());
            });
            if (ReaderStopRequested)
                break;
            if (ReaderSuspended || ConsumerReads || !LinkReadable())
                continue;
            seen = StateSerial;
        }
        // A full queue: read nothing until the consumer has emptied half of it, so that the
        // device's buffer fills and flow control holds the sender back meanwhile.
        if (LinkQueue.ReaderRoom() == 0) {
            LinkQueue.WaitForRoom(1000);
            continue;
        }
        // After a read that filled its block more is likely waiting: read again before asking
        // poll(). A shorter read took all there was.
        if (!lastFilled) {
            // Blocks in poll() until bytes arrive, the line hangs up or someone wakes us
            // (closing, suspending and stopping all do): an idle link costs no wake-ups.
            long ready = WithLink([](SerialDevice &d, const SerialOps &ops) { return ops.waitInput(d, -1); });
            if (ready < 0) {
                NapUnlessChanged(seen, 100);
                continue;
            }
            const bool moved = PumpPort() > 0;
            lastFilled = moved && LastReadFilled;
            // Readable but nothing came (a hung-up line keeps poll() returning): fall back to
            // looking every 100 ms instead of spinning.
            if (ready > 0 && !moved)
                NapUnlessChanged(seen, 100);
        } else {
            lastFilled = PumpPort() > 0 && LastReadFilled;
        }
    }
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        --ReadersRunning;
    }
    LinkQueue.WakeWaiters();
}

void StartPortReader()
{
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        if (ReaderThread.joinable())
            return;
        ReaderStopRequested = false;
    }
    ResetTransferCounters();
    ReaderThread = std::thread(PortReaderLoop);
}

void StopPortReader()
{
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        ReaderStopRequested = true;
    }
    StateChanged.notify_all();
    LinkQueue.WakeWaiters();
    WithLink([](SerialDevice &d, const SerialOps &ops) {
        ops.wake(d);
        return 0L;
    });
    if (ReaderThread.joinable())
        ReaderThread.join();
    std::lock_guard<std::mutex> lock(StateMutex);
    ReaderStopRequested = false;
}

namespace {

// Sets one of the reader's stand-aside flags, wakes the reader and lets a pump of its that is
// under way finish (it may only have queued more) before the caller takes the line.
void StandReaderAside(bool &flag)
{
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        flag = true;
        ++StateSerial;
    }
    StateChanged.notify_all();
    WithLink([](SerialDevice &d, const SerialOps &ops) {
        ops.wake(d);
        return 0L;
    });
    PumpGate.lock();
    PumpGate.unlock();
}

}  // namespace

void SuspendPortReader()
{
    StandReaderAside(ReaderSuspended);
    // The child that inherits the descriptor expects ordinary blocking reads and writes.
    WithLink([](SerialDevice &d, const SerialOps &ops) { return static_cast<long>(ops.setBlocking(d, 1)); });
}

void ResumePortReader()
{
    WithLink([](SerialDevice &d, const SerialOps &ops) { return static_cast<long>(ops.setBlocking(d, 0)); });
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        ReaderSuspended = false;
        ++StateSerial;
    }
    StateChanged.notify_all();
}

void BeginConsumerReads()
{
    StandReaderAside(ConsumerReads);
}

void EndConsumerReads()
{
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        ConsumerReads = false;
        ++StateSerial;
    }
    StateChanged.notify_all();
}

int ReadReceivedPumping(uint8_t *buf, int n, int waitMs)
{
    int got = ReadReceived(buf, n);
    if (got > 0)
        return got;
    PumpPort();
    got = ReadReceived(buf, n);
    if (got > 0 || waitMs <= 0)
        return got;
    // Sleeps in poll() until bytes arrive, the line hangs up or waitMs pass.
    if (WithLink([waitMs](SerialDevice &d, const SerialOps &ops) { return long(ops.waitInput(d, waitMs)); }) <= 0)
        return 0;
    PumpPort();
    return ReadReceived(buf, n);
}

int ReceivedCount() { return static_cast<int>(LinkQueue.Count()); }

long ReceiveQueueCapacity() { return static_cast<long>(ReceiveQueue::DefaultCapacity); }
long ReceiveQueueHighWater() { return static_cast<long>(LinkQueue.HighWater()); }
long ReceiveQueueAppends() { return static_cast<long>(LinkQueue.Appends()); }
void ResetReceiveQueueHighWater() { LinkQueue.ResetHighWater(); }

int PollReceived()
{
    if (LinkQueue.Count() == 0)
        PumpPort();
    return static_cast<int>(LinkQueue.Count());
}

int ReadReceived(uint8_t *buf, int n)
{
    if (!buf || n <= 0)
        return 0;
    return static_cast<int>(LinkQueue.Read(buf, static_cast<size_t>(n)));
}

int WaitReceived(int ms)
{
    size_t count = LinkQueue.Count();
    if (count > 0 || ms == 0)
        return static_cast<int>(count);
    if (ReaderActive())
        return static_cast<int>(LinkQueue.WaitFor(ms));
    // No reader running: pump here, looking every 10 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        PumpPort();
        count = LinkQueue.Count();
        if (count > 0)
            return static_cast<int>(count);
        int step = 10;
        if (ms > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return 0;
            if (left < step)
                step = static_cast<int>(left);
        }
        LinkQueue.WaitFor(step);
    }
}

int PeekReceived()
{
    if (LinkQueue.Count() == 0)
        PumpPort();
    return LinkQueue.Peek();
}

int ReceiveByte()
{
    uint8_t b = 0;
    while (LinkQueue.Read(&b, 1) == 0)
        WaitReceived(1000);
    return b;
}
