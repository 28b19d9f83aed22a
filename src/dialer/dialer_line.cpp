#include "dialer/dialer_line.h"

#include <algorithm>
#include <chrono>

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
