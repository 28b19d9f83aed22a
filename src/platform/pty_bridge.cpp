/*
 * Gives a program a terminal line over a connection that is not one. The constructor opens a pty
 * master and its slave, makes a stop pipe and starts the Relay thread; if any step fails, no
 * thread runs. Relay copies master output to the line and line input into the master through one
 * 4096-byte buffer. The destructor writes the stop byte, joins the thread and closes everything
 * except the line.
 */
#include "platform/pty_bridge.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/fd_io.h"
#include "platform/pty_master.h"

PtyBridge::PtyBridge(int lineFd) : line_(lineFd)
{
    std::string slavePath;
    master_ = OpenPtyMaster(slavePath);
    if (master_ < 0)
        return;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    slave_ = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        CloseFd(slave_);
        CloseFd(master_);
        return;
    }
    thread_ = std::thread([this] { Relay(); });
}

PtyBridge::~PtyBridge()
{
    // The thread exists only when the constructor completed, and only then is a stop byte written.
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!write(stop_[1], &stop, 1);
        thread_.join();
    }
    CloseFd(stop_[0]);
    CloseFd(stop_[1]);
    CloseFd(slave_);
    CloseFd(master_);
}

// The master is non-blocking: bytes for a program that reads nothing wait here rather than
// stopping the other direction.
void PtyBridge::Relay()
{
    char toProgram[4096];
    size_t pending = 0, sent = 0;
    char buffer[4096];
    bool lineOpen = true;
    for (;;) {
        PollSet set;
        const int stopSlot = set.Add(stop_[0], POLLIN);
        const int masterSlot = set.Add(master_, static_cast<short>(POLLIN | (pending > sent ? POLLOUT : 0)));
        // The line is read only once toProgram has drained, so a slow program holds back the
        // connection instead of losing bytes. After the line closes, it is not read again.
        const int lineSlot = set.Add(lineOpen && pending == sent ? line_ : -1, POLLIN);
        // A failed wait, such as one cut short by a signal, simply polls again.
        if (set.Wait(-1) < 0)
            continue;
        // Stop is checked first, so shutdown does not wait for pending bytes to reach the program.
        if (set.Events(stopSlot) != 0)
            break;
        const short master = set.Events(masterSlot);
        if (master & POLLIN) {
            const long n = ReadSome(master_, buffer, sizeof buffer);
            if (n > 0)
                (void)WriteAllQuietly(line_, buffer, static_cast<size_t>(n));
        }
        if ((master & POLLOUT) && pending > sent) {
            const long n = WriteSome(master_, toProgram + sent, pending - sent);
            if (n > 0)
                sent += static_cast<size_t>(n);
            // For example, with 100 bytes read and 60 taken by the master, sent is 60 and the line
            // stays unpolled. When the last 40 go, both counters return to 0 and the line is read
            // again.
            if (sent == pending)
                pending = sent = 0;
        }
        if (set.Events(lineSlot) != 0) {
            const long n = ReadUpTo(line_, toProgram, sizeof toProgram);
            if (n <= 0)
                lineOpen = false;   // the far side went; the program finds out by its time-outs
            else
                pending = static_cast<size_t>(n);
        }
    }
    // After the stop byte, whatever is still readable on the master is passed to the line before
    // the thread ends.
    PassOnProgramOutput();
}

void PtyBridge::PassOnProgramOutput()
{
    char buffer[4096];
    long n;
    while ((n = ReadSome(master_, buffer, sizeof buffer)) > 0)
        (void)WriteAllQuietly(line_, buffer, static_cast<size_t>(n));
}
