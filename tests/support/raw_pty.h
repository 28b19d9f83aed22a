// A pty pair in raw mode for a test's far end: neither side is inherited by the programs the
// test starts (tmux and what runs in it must not hold the far end open).
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>

// Opens the pair; false when no pty could be had. path is the slave's name.
inline bool OpenRawPty(int &master, int &slave, std::string &path)
{
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    path = name;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    return true;
}
