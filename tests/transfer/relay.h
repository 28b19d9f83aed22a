// A line relay for tests and benchmarks: copies bytes both ways between two descriptors,
// optionally throttled to a byte rate and with bytes corrupted, dropped or duplicated at
// given rates. One thread per direction, until stopped or until that side has closed.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

struct RelayFaults {
    long bytesPerSecond = 0;    // 0: as fast as the descriptors go
    double corruptRate = 0;     // probability per byte
    double dropRate = 0;
    double duplicateRate = 0;
    unsigned seed = 1;
    long flipAt = -1;           // the byte at this offset of the stream gets one bit flipped
};

class LineRelay {
public:
    // Faults apply from a to b (aToB) and from b to a (bToA).
    LineRelay(int a, int b, RelayFaults aToB, RelayFaults bToA)
        : fd_{a, b}, faults_{aToB, bToA}, rng_{std::mt19937(aToB.seed), std::mt19937(bToA.seed + 7)}
    {
        threads_[0] = std::thread([this] { Run(0); });
        threads_[1] = std::thread([this] { Run(1); });
    }
    ~LineRelay() { Stop(); }
    void Stop()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }
    long Corrupted() const { return corrupted_; }
    long Dropped() const { return dropped_; }
    long Duplicated() const { return duplicated_; }
    long Moved(int dir) const { return moved_[dir]; }

private:
    using Clock = std::chrono::steady_clock;

    void Run(int dir)
    {
        std::vector<uint8_t> in(16384), out;
        Clock::time_point lineFree = Clock::now();
        const RelayFaults &f = faults_[dir];
        std::uniform_real_distribution<double> u(0, 1);
        while (!stop_) {
            pollfd p{fd_[dir], POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            size_t want = in.size();
            if (f.bytesPerSecond > 0)
                want = std::min<size_t>(want, size_t(std::max<long>(f.bytesPerSecond / 50, 1)));
            ssize_t n = read(fd_[dir], in.data(), want);
            if (n <= 0)
                return;
            out.clear();
            for (ssize_t i = 0; i < n; ++i) {
                uint8_t b = in[size_t(i)];
                if (f.dropRate > 0 && u(rng_[dir]) < f.dropRate) {
                    ++dropped_;
                    continue;
                }
                if (f.corruptRate > 0 && u(rng_[dir]) < f.corruptRate) {
                    b ^= uint8_t(1 + rng_[dir]() % 255);
                    ++corrupted_;
                }
                if (f.flipAt >= 0 && seen_[dir]++ == f.flipAt) {
                    b ^= 0x04;
                    ++corrupted_;
                }
                out.push_back(b);
                if (f.duplicateRate > 0 && u(rng_[dir]) < f.duplicateRate) {
                    out.push_back(b);
                    ++duplicated_;
                }
            }
            if (f.bytesPerSecond > 0) {
                // A line of this rate: the chunk arrives once its last byte is through.
                auto begin = std::max(Clock::now(), lineFree);
                auto takes = std::chrono::duration<double>(double(out.size()) / double(f.bytesPerSecond));
                lineFree = begin + std::chrono::duration_cast<Clock::duration>(takes);
                std::this_thread::sleep_until(lineFree);
            }
            WriteAll(fd_[1 - dir], out.data(), out.size());
            moved_[dir] += long(out.size());
        }
    }

    static void WriteAll(int fd, const uint8_t *p, size_t n)
    {
        while (n > 0) {
            ssize_t w = write(fd, p, n);
            if (w < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    pollfd q{fd, POLLOUT, 0};
                    poll(&q, 1, 100);
                    continue;
                }
                return;
            }
            p += w;
            n -= size_t(w);
        }
    }

    int fd_[2];
    RelayFaults faults_[2];
    std::mt19937 rng_[2];
    std::thread threads_[2];
    std::atomic<bool> stop_{false};
    std::atomic<long> corrupted_{0}, dropped_{0}, duplicated_{0};
    std::atomic<long> moved_[2] = {0, 0};
    long seen_[2] = {0, 0};
};
