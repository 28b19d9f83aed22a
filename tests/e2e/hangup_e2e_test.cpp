// A terminal that goes away without a hang-up signal (the program's terminal is not its
// controlling one) must still end the program in order, not leave it polling a dead line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../support/vr_program.h"

namespace fs = std::filesystem;

TEST(TerminalGone, ProgramEndsInOrderWhenItsTerminalCloses)
{
    char tmpl[] = "/tmp/vrgoneXXXXXX";
    std::string dir = mkdtemp(tmpl);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    winsize size{25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();  // a session of its own: the pty is not its controlling terminal
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (chdir(dir.c_str()) != 0)
            _exit(3);
        setenv("TERM", "xterm-256color", 1);
        setenv("VR_NO_FIRST_RUN", "1", 1);
        setenv("VR_DIR", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // its pipes stay in the scratch directory
        execl(VrBinary().c_str(), "vr2os2", static_cast<char *>(nullptr));
        _exit(4);
    }
    close(slave);

    // Let it start (its screen is read and dropped), then take the terminal away.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    std::string seen;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            long n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            seen.append(buf, static_cast<size_t>(n));
        }
    }
    EXPECT_NE(seen.find("TERMINAL MODE"), std::string::npos);
    close(master);

    int status = -1;
    for (int waited = 0; waited < 15000; waited += 50) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still running 15 s after its terminal went away";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    fs::remove_all(dir);
}
