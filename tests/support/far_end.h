// The far end of a pty line for end-to-end tests: keeps everything the program sends, can
// send and echo back.
#pragma once
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "raw_pty.h"

class FarEnd {
public:
    FarEnd()
    {
        if (!OpenRawPty(master_, slave_, path_))
            return;
        reader_ = std::thread([this] { Read(); });
    }
    ~FarEnd()
    {
        HangUp();
        close(slave_);
    }
    // The far end goes away: what the line's reader sees when an adapter is unplugged.
    void HangUp()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }
    const std::string &Path() const { return path_; }
    void Send(const std::string &s) { (void)!write(master_, s.data(), s.size()); }
    void Echo(bool on) { echo_ = on; }
    // The line settings the program on the other side gave the pty.
    termios LineSettings() const
    {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool WaitReceived(const std::string &text, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (Received().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    void Read()
    {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[512];
            long n = read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<size_t>(n));
            }
            if (echo_)
                (void)!write(master_, buf, static_cast<size_t>(n));
        }
    }
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> echo_{false};
    std::mutex mutex_;
    std::string received_;
};

