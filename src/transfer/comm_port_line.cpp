#include "transfer/comm_port_line.h"

#include <algorithm>
#include <climits>

#include "config/config_record.h"
#include "port/comm_port.h"

long CommPortLine::Read(uint8_t *buf, size_t n, int waitMs)
{
    int want = static_cast<int>(std::min<size_t>(n, INT_MAX));
    int got = ReadReceived(buf, want);
    if (got > 0 || waitMs <= 0)
        return got;
    // The port reader signals new bytes; no polling while the line is quiet.
    if (WaitReceived(waitMs) <= 0)
        return 0;
    return ReadReceived(buf, want);
}

long CommPortLine::Available() { return ReceivedCount(); }

bool CommPortLine::Write(const uint8_t *buf, size_t n)
{
    SendBlock(buf, n);
    return true;
}

void CommPortLine::Purge() { FlushPort(); }

bool CommPortLine::Carrier() { return (GetModemStatus() & 0x80) != 0; }

void CommPortLine::SendBreak(int) { ::SendBreak(); }

void CommPortLine::SetTransferFraming() { OpenPort(Config.Port, Config.Speed, 0, 8, 1); }

void CommPortLine::RestoreFraming()
{
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
}

CommPortLine &CommPortXferLine()
{
    static CommPortLine line;
    return line;
}
