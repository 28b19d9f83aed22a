#include "dialer/dialer_connect.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/config_record.h"
#include "dialer/dialer.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_box.h"
#include "dialer/dialer_line.h"
#include "dialer/dialer_seams.h"
#include "dialer/modem_response.h"
#include "emulation/emulation.h"
#include "platform/thread/sync.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "services/usage_log.h"

DialerSeamTable DialerSeams;

namespace {

void SelectEntryEmulation(const PhoneEntry &e)
{
    for (int n = 0; n < EMULATION_COUNT; ++n) {
        if (EmulationNames[n][0] != '\0' && EmulationNames[n][0] == e.EntryEmulation) {
            Config.Emulation = static_cast<int16_t>(n);
            TermWriterHold hold;
            SelectEmulation(n);
        }
    }
}

int ProtocolRowFor(char hotKey)
{
    int want = std::toupper(static_cast<unsigned char>(hotKey));
    for (size_t row = 0; row < ProtocolRows; ++row) {
        const ProtocolEntry &p = Config.ProtocolTable[row];
        // Free rows have no hot key worth matching.
        if (p.Name[0] != '\0' && std::toupper(static_cast<unsigned char>(p.HotKey)) == want)
            return static_cast<int>(row) + 1;
    }
    return 1;
}

// A key ends the tune early and is eaten.
bool TunePause(int ms)
{
    if (PeekKeyCode() != 0) {
        WaitKeyCode();
        return true;
    }
    if (WaitKeyCodeFor(ms) != 0)
        return true;
    return false;
}

void ConnectTune(const PhoneEntry &e)
{
    int rounds = e.ScriptFile[0] != '\0' ? 3 : 7;
    for (int i = 0; i < rounds; ++i) {
        if (Config.Music) {
            for (int f : {1000, 1200, 1400}) {
                Beep(f);
                if (TunePause(20))
                    return;
            }
        } else if (TunePause(300)) {
            return;
        }
    }
}

void CopyBounded(char *to, size_t size, const char *from, size_t fromSize)
{
    size_t n = strnlen(from, fromSize);
    if (n >= size)
        n = size - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void LeaveScript(const PhoneEntry &e, uint8_t mark)
{
    if (mark == 1) {
        size_t len = strnlen(e.ScriptFile, sizeof e.ScriptFile);
        if (len < sizeof PendingScript) {
            CopyBounded(PendingScript, sizeof PendingScript, e.ScriptFile, sizeof e.ScriptFile);
        } else {
            // A cut-off name would start some other script.
            PendingScript[0] = '\0';
            LogLine("Script name too long to start: %.30s", e.ScriptFile);
        }
    } else if (mark == 2) {
        // The script does not exist yet: it is learned now, not run.
        PendingScript[0] = '\0';
        if (DialerSeams.startLearning)
            DialerSeams.startLearning(e.ScriptFile);
    }
}

}  // namespace

void DialerToday(char *out, int size)
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::snprintf(out, static_cast<size_t>(size), "%02d/%02d/%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year % 100);
}

void DialerConnect(int index, const char *line, DialerBox &box)
{
    PhoneEntry &e = BookEntry(index);

    int32_t speed = ConnectSpeedFromLine(line, e.EntrySpeed);
    if (!Config.LockedPort)
        Config.Speed = speed;
    // What follows the result is the far end's (a board's banner, a host's first line) and
    // stays queued for the terminal: only the result's own line feed is taken.
    DialerTakeLineFeed(100);
    DialerOpenLine(Config.Speed, e.EntryParity, e.EntryDataBits, e.EntryStopBits);
    DialerSetXonXoff(Config.XonXoff);
    SleepMs(100);

    SelectEntryEmulation(e);
    Config.Echo = e.Duplex;
    DialerConnectedEntry = index;
    Phone->CurrentEntry = index;  // the entry the script variables act on

    LogLine("Connected to %s", e.Name);
    std::snprintf(DialerLastMessage, sizeof DialerLastMessage, "Connected to %s. Press any key...", e.Name);
    box.ConnectMessage("Connect. For terminal, press any key...");

    if (Config.ConnectPopup) {
        // The notice that reaches the user wherever they are: a bell and the window title.
        char title[64];
        std::snprintf(title, sizeof title, "Connected to %.30s", e.Name);
        ConsoleSetTitle(title);
        Beep(1000);
    }
    ConnectTune(e);

    Config.Parity = e.EntryParity;
    Config.DataBits = e.EntryDataBits;
    Config.StopBits = e.EntryStopBits;
    Config.DefaultProtocol = static_cast<int16_t>(ProtocolRowFor(e.EntryProtocol));

    if (e.TotalCalls < 0xFFFF)
        ++e.TotalCalls;
    DialerToday(e.LastCall, sizeof e.LastCall);
    e.Modified = 1;

    if (DialerSeams.setSessionPassword)
        DialerSeams.setSessionPassword(e.Password);

    uint8_t mark = BookMark(index);
    LeaveScript(e, mark);
    BookMark(index) = 0;
}
