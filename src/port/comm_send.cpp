// The send side: single bytes with the XOFF rule, raw bytes and blocks for the transfer
// engines, typed keys with local echo, and the paced modem-string sender.
#include <atomic>
#include <chrono>
#include <string>
#include <cstring>

#include "config/config_record.h"
#include "port/comm_device.h"
#include "port/comm_port.h"

namespace {

void Write(const uint8_t *buf, size_t n)
{
    long w = WithLink([&](SerialDevice &d, const SerialOps &ops) { return ops.write(d, buf, n); });
    if (w > 0)
        LinkBytesSent += static_cast<uint64_t>(w);
}

// A received XOFF holds our output. Asking the driver here, not only when the status line
// next looks, keeps a typed key from blocking the keyboard until XON arrives.
bool HeldByXoff()
{
    if (!CommPort.XonXoffActive)
        return false;
    return CommPort.XoffHeld || XoffReceived();
}

// Only A-Z and a-z make control characters; the user's locale must not add letters.
bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using Clock = std::chrono::steady_clock;
std::atomic<int64_t> CounterStartMs{0};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

long Cps(uint64_t total, long base)
{
    double seconds = static_cast<double>(NowMs() - CounterStartMs) / 1000.0;
    if (seconds < 1.0)
        return 0;
    return static_cast<long>(static_cast<double>(static_cast<long>(total) - base) / seconds);
}

}

void SendByte(uint8_t b)
{
    if (HeldByXoff())
        return;
    Write(&b, 1);
}

void SendByteRaw(uint8_t b) { Write(&b, 1); }

void SendBlock(const uint8_t *buf, size_t n)
{
    if (buf && n)
        Write(buf, n);
}

void SendCr() { SendByte('\r'); }

namespace {

// Walks s in the "^" notation: a caret and a letter is that control character, "^~" a pause of
// half a second, and every unit is followed by the Pacing pause (0 included). byte(b) takes a
// byte to send; pause(ms) pauses and says whether to go on; pause(-1) ends the walk.
template <typename Byte, typename Pause>
bool WalkPaced(const char *s, Byte byte, Pause pause)
{
    const int pacing = Config.Pacing > 0 ? Config.Pacing : 0;
    for (size_t i = 0; s[i];) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned char next = static_cast<unsigned char>(s[i + 1]);
        if (c == '^' && next == '~') {
            if (!pause(500))
                return false;
            i += 2;
        } else if (c == '^' && IsAsciiLetter(next)) {
            byte(static_cast<uint8_t>((next & ~0x20) - 64));
            i += 2;
        } else {
            byte(c);
            i += 1;
        }
        if (!pause(pacing))
            return false;
    }
    return pause(-1);
}

bool RoomWithin(int waitMs)
{
    return WithLink([&](SerialDevice &d, const SerialOps &ops) { return long(ops.waitRoom(d, waitMs)); }) == 1;
}

// Set once a reply found the line full; the next replies do not wait for it again until one
// gets through.
std::atomic<bool> ReplyLineFull{false};

}

void SendPaced(const char *s)
{
    if (!s)
        return;
    WalkPaced(s, SendByte, [](int ms) {
        if (ms >= 0)
            PortSleep(ms);
        return true;
    });
}

int SendPacedWithin(const char *s, int waitMs)
{
    if (!s)
        return 0;
    // Bytes between pauses go out in one write once the line has room for them.
    std::string run;
    auto byte = [&](uint8_t b) {
        if (!HeldByXoff())
            run += static_cast<char>(b);
    };
    auto pause = [&](int ms) {
        if (ms != 0 && !run.empty()) {
            if (!RoomWithin(waitMs))
                return false;
            Write(reinterpret_cast<const uint8_t *>(run.data()), run.size());
            run.clear();
        }
        if (ms > 0)
            PortSleep(ms);
        return true;
    };
    return WalkPaced(s, byte, pause) ? 0 : -1;
}

void SendReply(const char *s)
{
    const int wait = ReplyLineFull.load() ? 0 : ReplyWaitMs;
    ReplyLineFull.store(SendPacedWithin(s, wait) < 0);
}

void InitModem()
{
    char init[sizeof Config.ModemInit + 1];
    size_t len = strnlen(Config.ModemInit, sizeof Config.ModemInit);
    std::memcpy(init, Config.ModemInit, len);
    init[len] = '\0';

    PortSleep(500);
    for (int i = 0; i < 3; ++i)
        SendCr();
    PortSleep(500);
    SendPaced(init);
    PortSleep(500);
    SendCr();
}

void ResetTransferCounters()
{
    LinkQueue.ResetTotal();
    LinkBytesSent = 0;
    CounterStartMs = NowMs();
}

long TotalReceived() { return static_cast<long>(LinkQueue.TotalReceived()); }
long TotalSent() { return static_cast<long>(LinkBytesSent.load()); }
long ReceiveCps(long base) { return Cps(LinkQueue.TotalReceived(), base); }
long SendCps(long base) { return Cps(LinkBytesSent.load(), base); }
