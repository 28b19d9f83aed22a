// One file through a relay that damages the way from the sender to the receiver: lrzsz or our
// engine on either end, timed, the result compared byte for byte. Shared by the tests and the
// benchmark that sets us beside lrzsz on the same damage.
#pragma once
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "relay.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

struct DamagedRun {
    enum Kind { SZ_TO_US, US_TO_RZ, SZ_TO_RZ, SB_TO_US, US_TO_RB, SB_TO_RB };
};

struct DamagedResult {
    bool identical = false;
    bool finished = false;  // both ends said the transfer succeeded
    double seconds = 0;
    long damaged = 0;
    long carried = 0;  // bytes the relay moved from the sender to the receiver
};

inline bool LrzszInstalled()
{
    return std::system("{ command -v sz && command -v rz && command -v sb && command -v rb; } >/dev/null") == 0;
}

inline DamagedResult RunDamaged(DamagedRun::Kind kind, size_t size, const RelayFaults &forward)
{
    using K = DamagedRun;
    const bool ymodem = kind == K::SB_TO_US || kind == K::US_TO_RB || kind == K::SB_TO_RB;
    const bool peerSends = kind == K::SZ_TO_US || kind == K::SZ_TO_RZ || kind == K::SB_TO_US ||
                           kind == K::SB_TO_RB;
    const bool peerReceives = kind == K::US_TO_RZ || kind == K::SZ_TO_RZ || kind == K::US_TO_RB ||
                              kind == K::SB_TO_RB;
    TempDir dir;
    const std::string src = dir / "src", dst = dir / "dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    const std::string bytes = RandomBytes(size, forward.seed + 100);
    WriteFile(src + "/data.bin", bytes);

    DamagedResult r;
    PtyPair senderPty, receiverPty;
    int ours[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ours) != 0)
        return r;
    const auto start = std::chrono::steady_clock::now();
    pid_t sender = -1, receiver = -1;
    int senderEnd = ours[1], receiverEnd = ours[1];
    if (peerSends) {
        sender = SpawnPeer({ymodem ? "sb" : "sz", "-q", "data.bin"}, senderPty.slave, src);
        senderEnd = senderPty.master;
    }
    if (peerReceives) {
        receiver = SpawnPeer({ymodem ? "rb" : "rz", "-q"}, receiverPty.slave, dst);
        receiverEnd = receiverPty.master;
    }
    // The transfer's time ends when the whole file is there: lrzsz may linger in its end
    // exchange or while draining its line, which is no part of the transfer.
    std::atomic<bool> done{false};
    std::atomic<double> complete{0};
    std::thread watcher([&] {
        const std::string path = dst + "/data.bin";
        while (!done) {
            struct stat st;
            if (complete == 0 && stat(path.c_str(), &st) == 0 && size_t(st.st_size) == size)
                complete = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    bool ok = true;
    {
        LineRelay relay(senderEnd, receiverEnd, forward, RelayFaults{});
        if (!peerSends || !peerReceives) {
            EngineOnFd engine(ours[0], dst);
            const int type = ymodem ? XFER_YMODEM : XFER_ZMODEM;
            const std::string list = "\"" + src + "/data.bin\"";
            ok = XferRecoveryPoint(peerSends ? EngineReceive : EngineSend, type,
                                   peerSends ? "" : list.c_str()) == 0;
        }
        // lrzsz on both ends may linger for half a minute in their end exchange through the
        // relay once the file is complete; only our partner's word counts.
        const bool both = peerSends && peerReceives;
        if (receiver > 0)
            ok = (WaitPeer(receiver, both ? 5 : 60) == 0 || both) && ok;
        if (sender > 0)
            ok = (WaitPeer(sender, both ? 5 : 60) == 0 || both) && ok;
        relay.Stop();
        r.damaged = relay.Corrupted();
        r.carried = relay.Moved(0);
    }
    done = true;
    watcher.join();
    close(ours[0]);
    close(ours[1]);
    r.seconds = complete > 0 ? complete.load()
                             : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.finished = ok;
    r.identical = ReadFile(dst + "/data.bin") == bytes;
    return r;
}

// Random damage at a byte error rate, repeatable by seed.
inline DamagedResult RunThroughDamage(DamagedRun::Kind kind, size_t size, double rate, unsigned seed)
{
    RelayFaults forward;
    forward.corruptRate = rate;
    forward.seed = seed;
    return RunDamaged(kind, size, forward);
}

// Exactly one byte of the stream damaged, at the given offset.
inline DamagedResult RunWithOneFlip(DamagedRun::Kind kind, size_t size, long offset)
{
    RelayFaults forward;
    forward.flipAt = offset;
    return RunDamaged(kind, size, forward);
}
