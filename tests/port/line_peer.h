// Helpers for tests that put a real peer on the far side of the link.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/thread/sync.h"
#include "port/comm_port.h"

// Reads from fd until n bytes came or 30 s passed.
inline std::string ReadPeer(int fd, size_t n)
{
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = { fd, POLLIN, 0 };
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buf[512];
        ssize_t r = read(fd, buf, n - got.size() < sizeof buf ? n - got.size() : sizeof buf);
        if (r <= 0)
            break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

inline bool WritePeer(int fd, const std::string &s)
{
    return write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

// Takes n bytes from the receive queue, waiting up to 30 s for them.
inline std::string ReceiveFromLink(size_t n)
{
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
        if (WaitReceived(1000) == 0)
            continue;
        uint8_t buf[256];
        int k = ReadReceived(buf, sizeof buf);
        got.append(reinterpret_cast<char *>(buf), static_cast<size_t>(k));
    }
    return got;
}

// Waits up to 30 s for cond() to hold.
template <class Cond>
bool Eventually(Cond cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        SleepMs(5);
    }
    return true;
}

inline std::string AllByteValues()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}
