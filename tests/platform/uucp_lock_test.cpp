// UUCP lock files: the format minicom and cu read, stale ones removed, live ones refused, and
// the termios backend taking and leaving them with the line.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "platform/serial/serial.h"
#include "platform/serial/uucp_lock.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    // Reads the whole file; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string &path, const std::string &text)
{
    // Replaces any earlier content, so one lock path serves every case in turn.
    std::ofstream(path) << text;
}

// A process id that belongs to nobody: a child that has ended and been reaped.
pid_t DeadPid()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Without the waitpid the ended child stays a zombie, and its PID would still exist.
    waitpid(pid, nullptr, 0);
    return pid;
}

std::string PidText(long pid)
{
    char text[16];
    // Ten columns right-aligned plus a newline, eleven bytes in all; PID 4321 gives six spaces,
    // 4321 and a newline.
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

TEST(UucpLock, NamesAreTheGivenNameAndTheDeviceItResolvesTo)
{
    ScratchDir dir("vr-uucp-");
    fs::create_symlink("/dev/null", dir.Path() + "/usb-Adapter_1234-if00");
    // A plain device path gives only its base name.
    EXPECT_EQ(UucpLockNames("/dev/ttyUSB0"), std::vector<std::string>{"ttyUSB0"});
    // A symlink gives its own base name first, then the base name of the device it points to.
    EXPECT_EQ(UucpLockNames((dir.Path() + "/usb-Adapter_1234-if00").c_str()),
              (std::vector<std::string>{"usb-Adapter_1234-if00", "null"}));
}

TEST(UucpLock, TakenInTheFormatOfMinicomAndRemovedOnRelease)
{
    ScratchDir dir("vr-uucp-");
    std::string problem;
    ASSERT_EQ(TakeUucpLock("/dev/ttyUSB7", dir.Path(), problem), UUCP_TAKEN) << problem;
    const std::string lock = dir.Path() + "/LCK..ttyUSB7";
    // The lock is LCK.. followed by the device's base name, inside the given directory, and holds
    // this process's PID.
    EXPECT_EQ(ReadText(lock), PidText(getpid()));
    EXPECT_EQ(ReadText(lock).size(), 11u);
    // Taking it again (a reopen) is no conflict with ourselves.
    EXPECT_EQ(TakeUucpLock("/dev/ttyUSB7", dir.Path(), problem), UUCP_TAKEN) << problem;
    // Release gets no directory, yet the file in the scratch directory goes, so the take's
    // location is kept for it.
    ReleaseUucpLock("/dev/ttyUSB7");
    EXPECT_FALSE(fs::exists(lock));
}

TEST(UucpLock, StaleLocksAreRemovedLiveOnesRefused)
{
    ScratchDir dir("vr-uucp-");
    const std::string lock = dir.Path() + "/LCK..ttyS3";
    struct Case { std::string content; bool stale; const char *what; };
    // A live process whose PID the live cases write into the lock.
    pid_t sleeper = fork();
    if (sleeper == 0) {
        execlp("sleep", "sleep", "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(sleeper, 0);
    // Wait until the child is the sleep program, so that its name is what is reported.
    for (int i = 0; i < 500 && ReadText("/proc/" + std::to_string(sleeper) + "/comm") != "sleep\n"; ++i)
        usleep(10000);
    // Taken before the table so the binary case can copy its four bytes, the int in host byte
    // order.
    const int deadBinary = DeadPid();
    const Case cases[] = {
        {PidText(DeadPid()), true, "a dead PID in minicom's format"},
        {std::to_string(DeadPid()) + "\n", true, "a dead PID without padding"},
        {std::string(reinterpret_cast<const char *>(&deadBinary), 4), true, "a dead PID, binary"},
        {"garbage\n", true, "no PID at all"},
        {"", true, "an empty file"},
        {PidText(sleeper), false, "a live PID"},
        {"  " + std::to_string(sleeper) + " sleep root\n", false, "a live PID with program and user"},
    };
    for (const Case &c : cases) {
        WriteText(lock, c.content);
        std::string problem;
        const int result = TakeUucpLock("/dev/ttyS3", dir.Path(), problem);
        if (c.stale) {
            EXPECT_EQ(result, UUCP_TAKEN) << c.what << ": " << problem;
            // Whatever the stale content was, it is replaced by this process's lock in the padded
            // format.
            EXPECT_EQ(ReadText(lock), PidText(getpid())) << c.what;
            ReleaseUucpLock("/dev/ttyS3");
        } else {
            EXPECT_EQ(result, UUCP_IN_USE) << c.what;
            // The message names the device path, the holder's program name and its PID.
            EXPECT_EQ(problem, "/dev/ttyS3 is in use by sleep (PID " + std::to_string(sleeper) + ")")
                << c.what;
            // A refused take leaves the other process's file byte for byte as it was.
            EXPECT_EQ(ReadText(lock), c.content) << c.what << ": another's lock stays";
        }
    }
    // The sleeper would otherwise outlive the test by up to 30 s.
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
}

TEST(UucpLock, ADirectoryThatTakesNoFilesIsReported)
{
    std::string problem;
    // A directory that cannot hold files gives UUCP_UNAVAILABLE, not UUCP_IN_USE, and the message
    // names that directory.
    EXPECT_EQ(TakeUucpLock("/dev/ttyS3", "/nonexistent/lock", problem), UUCP_UNAVAILABLE);
    EXPECT_NE(problem.find("cannot write lock files in /nonexistent/lock"), std::string::npos) << problem;
}

// The backend holds the lock while the line is open and refuses a line another process holds.
TEST(UucpLock, TheTermiosLineTakesAndLeavesTheLock)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The termios backend locks in the system lock directory, by the first lock name of the pty's
    // slave path.
    const std::string lock = UucpLockDirectory() + "/LCK.." + UucpLockNames(name)[0];
    unlink(lock.c_str());
    SerialDevice dev;
    // Opening the line takes the lock in this process's name, and closing it removes the file.
    ASSERT_EQ(TermiosSerial.open(dev, name), 0);
    EXPECT_EQ(ReadText(lock), PidText(getpid()));
    TermiosSerial.close(dev);
    EXPECT_FALSE(fs::exists(lock));

    pid_t holder = fork();
    if (holder == 0) {
        execlp("sleep", "sleep", "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && ReadText("/proc/" + std::to_string(holder) + "/comm") != "sleep\n"; ++i)
        usleep(10000);
    // Plants a lock that a live process other than this one owns.
    WriteText(lock, PidText(holder));
    SerialDevice other;
    errno = 0;
    // A live foreign lock fails the open with errno EBUSY, and SerialBusyReason gives the same
    // text that TakeUucpLock reports.
    EXPECT_EQ(TermiosSerial.open(other, name), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(SerialBusyReason(), std::string(name) + " is in use by sleep (PID " + std::to_string(holder) + ")");
    EXPECT_EQ(ReadText(lock), PidText(holder));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Its owner gone, the lock is stale.
    ASSERT_EQ(TermiosSerial.open(other, name), 0);
    // The dead holder's file is replaced by this process's own lock.
    EXPECT_EQ(ReadText(lock), PidText(getpid()));
    TermiosSerial.close(other);
    EXPECT_FALSE(fs::exists(lock));
    close(master);
    close(slave);
}

}
