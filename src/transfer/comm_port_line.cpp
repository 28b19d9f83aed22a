#include "transfer/comm_port_line.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "config/config_record.h"
#include "port/comm_port.h"

long CommPortLine::Read(uint8_t *buf, size_t n, int waitMs)
{
    // Read here, not handed over by the port reader: a flood costs no thread switch per block.
    return ReadReceivedPumping(buf, static_cast<int>(std::min<size_t>(n, INT_MAX)), waitMs);
}

long CommPortLine::Available() { return PollReceived(); }

bool CommPortLine::Write(const uint8_t *buf, size_t n)
{
    SendBlock(buf, n);
    return true;
}

void CommPortLine::Purge() { FlushPort(); }

bool CommPortLine::Carrier()
{
    // The engine asks for every block; the modem lines are read ten times a second at most.
    static std::chrono::steady_clock::time_point lastLook;
    static bool carrier = true;
    auto now = std::chrono::steady_clock::now();
    if (now - lastLook >= std::chrono::milliseconds(100)) {
        carrier = (GetModemStatus() & 0x80) != 0;
        lastLook = now;
    }
    return carrier;
}

void CommPortLine::SendBreak(int) { ::SendBreak(); }

void CommPortLine::SetTransferFraming()
{
    // A line that already runs 8 data bits without parity is left alone: setting it again
    // would only cost the settling pause of the open.
    framingChanged_ = !(Config.Parity == 0 && Config.DataBits == 8 && Config.StopBits != 2);
    if (framingChanged_)
        OpenPort(Config.Port, Config.Speed, 0, 8, 1);
}

void CommPortLine::RestoreFraming()
{
    if (!framingChanged_)
        return;
    framingChanged_ = false;
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
}

void CommPortLine::KeepRawModes() { (void)KeepLineRaw(); }

CommPortLine &CommPortXferLine()
{
    static CommPortLine line;
    return line;
}
