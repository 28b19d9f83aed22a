/*
 * Gives the dialer its line operations on top of the comm port. Most are plain forwarding calls;
 * two are reads with a deadline that keep polling the port. DialerTellEmulation tells a
 * pipe-connected line the emulation number and drains the reply.
 */
#include "dialer/dialer_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "config/config_record.h"
#include "port/comm_port.h"

void DialerOpenLine(int32_t speed, int parity, int dataBits, int stopBits)
{
    OpenPort(Config.Port, speed, parity, dataBits, stopBits);
}

void DialerFlushLine() { FlushPort(); }
void DialerSetXonXoff(int flag) { SetXonXoff(flag); }
void DialerSendByte(uint8_t b) { SendByte(b); }
void DialerSendPaced(const char *text) { SendPaced(text); }
int DialerBytesWaiting() { return PollReceived(); }

// Returns the next byte, or -1 once ms milliseconds pass without one. Each wait is capped at 20
// ms, so the port is polled again often.
int DialerReadByte(int ms)
{
    // Pump as well as wait, so the dialer works whether or not the port reader runs.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (PollReceived() > 0)
            return ReceiveByte();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return -1;
        WaitReceived(static_cast<int>(std::min<long long>(left, 20)));
    }
}

// Only peeks at the next byte: a line feed is consumed and anything else stays queued. If nothing
// arrives within ms, the queue is left as it was.
void DialerTakeLineFeed(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int next = PeekReceived();
        if (next >= 0) {
            if (next == '\n')
                (void)ReceiveByte();
            return;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        WaitReceived(static_cast<int>(std::min<long long>(left, 20)));
    }
}

void DialerTellEmulation(int emulation)
{
    if (!CommPort.IsPipe.load())
        return;
    char line[24];
    std::snprintf(line, sizeof line, "AT+VTERM=%d\r", emulation);
    for (const char *p = line; *p; ++p)
        SendByte(static_cast<uint8_t>(*p));
    // The answer is taken here, so the dial that follows sees only its own.
    std::string answer;
    // Reading stops at 200 characters, after two seconds without a byte, or once "OK\r" or
    // "ERROR\r" has arrived anywhere in the answer.
    for (int b; answer.size() < 200 && (b = DialerReadByte(2000)) >= 0;) {
        answer += static_cast<char>(b);
        if (answer.find("OK\r") != std::string::npos || answer.find("ERROR\r") != std::string::npos)
            break;
    }
    // The line feed after the answer's CR is the answer's too.
    if (!answer.empty() && answer.back() == '\r')
        DialerTakeLineFeed(500);
}
