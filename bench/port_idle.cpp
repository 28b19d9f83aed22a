// Idle cost and delivery latency of the link over a pty.
// Opens a silent pty as COM1, runs the port reader and a consumer that waits for data as the
// receive thread does, and reports the process CPU time used over 10 s (utime + stime from
// /proc/self/stat). Then measures how soon a byte written on the far side reaches a waiting
// consumer. Usage: bench_port_idle [seconds]
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config_record.h"
#include "port/comm_port.h"

namespace {

double CpuSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the parenthesised command name; utime and stime are the 14th and 15th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    int master, slave;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios tio;
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    setenv("VR_COM1", name, 1);
    Config.RtsCts = 0;
    OpenPort(1, 115200, 0, 8, 1);
    if (CommPort.OpenNumber != 1) {
        std::fprintf(stderr, "could not open %s\n", name);
        return 1;
    }
    StartPortReader();

    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        uint8_t buf[25];
        while (!stop) {
            if (WaitReceived(1000) > 0)
                (void)ReadReceived(buf, sizeof buf);
        }
    });

    double before = CpuSeconds();
    auto wallStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double used = CpuSeconds() - before;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("idle link, %d s: process CPU %.3f s (%.3f%% of one core)\n", seconds, used,
                100.0 * used / wall);
    stop = true;
    consumer.join();

    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (write(master, "x", 1) != 1)
            break;
        if (WaitReceived(5000) == 0)
            break;
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        uint8_t b;
        (void)ReadReceived(&b, 1);
        latencies.push_back(us);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty())
        std::printf("far side -> waiting consumer, %zu bytes: median %.0f us, 95th %.0f us, max %.0f us\n",
                    latencies.size(), latencies[latencies.size() / 2],
                    latencies[latencies.size() * 95 / 100], latencies.back());

    // Throughput: the far side writes as fast as it can, a consumer drains the queue.
    constexpr size_t Total = 32u << 20;
    std::thread writer([&] {
        std::vector<char> block(65536, 'y');
        for (size_t sent = 0; sent < Total;) {
            ssize_t w = write(master, block.data(), std::min(block.size(), Total - sent));
            if (w <= 0)
                break;
            sent += static_cast<size_t>(w);
        }
    });
    auto t0 = std::chrono::steady_clock::now();
    size_t got = 0;
    std::vector<uint8_t> buf(65536);
    while (got < Total && WaitReceived(5000) > 0)
        got += static_cast<size_t>(ReadReceived(buf.data(), static_cast<int>(buf.size())));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    writer.join();
    std::printf("far side -> consumer, %zu MB: %.1f MB/s\n", got >> 20, static_cast<double>(got) / secs / 1e6);

    StopPortReader();
    ClosePort();
    close(master);
    close(slave);
    return 0;
}
