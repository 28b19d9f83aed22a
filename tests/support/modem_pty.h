// A small Hayes-style modem on the far side of a pty, for tests that dial over a real line.
// It answers "AT..." command lines with OK and each dial command ("ATD...") with the next
// queued result ("CONNECT 14400/ARQ", "BUSY", "NO CARRIER", or "" for silence).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedModem {
public:
    ScriptedModem()
    {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        slavePath_ = name;
        // Raw from the start; the slave stays open here so that the master never sees a
        // hang-up while the program under test closes and reopens the line.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        if (pipe(stopPipe_) != 0)
            return;
        thread_ = std::thread([this] { Run(); });
    }

    ~ScriptedModem()
    {
        if (thread_.joinable()) {
            (void)!write(stopPipe_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {master_, slave_, stopPipe_[0], stopPipe_[1]})
            if (fd >= 0)
                close(fd);
    }

    ScriptedModem(const ScriptedModem &) = delete;
    ScriptedModem &operator=(const ScriptedModem &) = delete;

    bool Ok() const { return thread_.joinable(); }
    const std::string &SlavePath() const { return slavePath_; }

    void QueueDialResult(const std::string &result)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(result);
    }
    void SetEcho(bool on) { echo_ = on; }

    // Every byte the modem received, in order.
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // The non-empty command lines (without their CR), in order.
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::vector<std::string> DialCommands()
    {
        std::vector<std::string> dials;
        for (const std::string &c : Commands())
            if (c.rfind("ATD", 0) == 0)
                dials.push_back(c);
        return dials;
    }
    bool WaitForDials(size_t n, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            size_t dials = 0;
            for (const std::string &c : commands_)
                dials += c.rfind("ATD", 0) == 0;
            return dials >= n;
        });
    }

    // Sends text to the program as if the modem said it on its own.
    void Say(const std::string &text) { WriteAll(text); }

private:
    void WriteAll(const std::string &s)
    {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t n = write(master_, s.data() + done, s.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    void Command(const std::string &line)
    {
        std::string upper;
        for (char c : line)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (echo_)
            WriteAll(line + "\r");
        if (upper.rfind("ATD", 0) == 0) {
            std::string result;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!results_.empty()) {
                    result = results_.front();
                    results_.pop_front();
                }
            }
            if (!result.empty())
                WriteAll("\r\n" + result + "\r\n");
        } else if (upper.rfind("AT", 0) == 0) {
            WriteAll("\r\nOK\r\n");
        }
    }

    void Run()
    {
        std::string line;
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            char buf[256];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            for (ssize_t i = 0; i < n; ++i) {
                char c = buf[i];
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_ += c;
                }
                if (c == '\r') {
                    if (!line.empty()) {
                        {
                            std::lock_guard<std::mutex> lock(mutex_);
                            commands_.push_back(line);
                        }
                        Command(line);
                        changed_.notify_all();
                    }
                    line.clear();
                } else if (c != '\n') {
                    line += c;
                }
            }
        }
    }

    int master_ = -1, slave_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> results_;
    std::string received_;
    std::vector<std::string> commands_;
    std::atomic<bool> echo_{true};
};
