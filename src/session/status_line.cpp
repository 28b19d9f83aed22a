/*
 * Builds the status line as one 80-column row and shows it on Config.StatusRow. RedrawStatusLineAt
 * chooses the first that applies: the XOFF notice, the learning notice, the doorway notice, or the
 * full row of link, online timer, clock, toggles and emulation. Link and subsystem state come
 * through the StatusFrom function table. File-level state (last second drawn, online start, online
 * flag) persists across calls until ResetStatusLine clears it. StatusLineLoopOnce redraws under
 * StatusGate and then sleeps to just past the next second.
 */
#include "session/status_line.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "emulation/emulation.h"
#include "keys/help_file.h"
#include "platform/sync.h"
#include "screen/message_box.h"
#include "screen/ui_config.h"
#include "script/script_learn.h"
#include "scrollback/capture.h"
#include "services/gates.h"
#include "services/usage_log.h"
#include "session/status_line_port.h"

namespace {

bool NoFlag() { return false; }
// Turns an unknown binding into an empty string, so the %-12s fields never get a null.
const char *KeyName(const char *word)
{
    const char *name = KeyNameForCommand(word);
    return name ? name : "";
}
const char *LearnKeyName() { return KeyName("LEARN SCRIPT"); }
const char *DoorwayKeyName() { return KeyName("DOORWAY"); }
// Numbers outside the emulation table give an empty name.
const char *ActiveEmulationName(int number)
{
    return number >= 0 && number < EmulationCount ? EmulationNames[number] : "";
}

// -1 never equals a clock second, so the first call after a reset always draws.
int lastClockSeconds = -1;
std::time_t onlineSince = 0;
bool wasOnline = false;

// Every row fills the whole line so nothing of an older row is left behind.
void ShowRow(std::string row)
{
    if (row.size() < 80)
        row.append(80 - row.size(), ' ');
    row.resize(80);
    ShowStatusText(row.c_str(), Config.StatusRow);
}

std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...)
{
    // vsnprintf cuts the result to 159 characters.
    char text[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

std::string LinkField()
{
    if (!Config.StatusPortInfo || StatusFrom.openNumber() == 0)
        return "PORT NOT READY \xB1";
    // Port 9 is shown as PIPE, ports 1-8 as COMn, and anything else as PORT. Port 2 at 9600,
    // parity 1, 8 data and 1 stop bits gives "COM2  9600 E81" and the separator byte.
    std::string port = Config.Port == 9 ? "PIPE"
                       : Config.Port >= 1 && Config.Port <= 8 ? Format("COM%d", Config.Port)
                                                               : "PORT";
    static const char *const parity[] = {" N", " E", " O"};
    const char *p = Config.Parity >= 0 && Config.Parity <= 2 ? parity[Config.Parity] : " ?";
    return port + Format("%6ld", static_cast<long>(Config.Speed)) + p +
           Format("%d", Config.DataBits) + Format("%d \xB1", Config.StopBits);
}

std::string OnlineField(std::time_t now)
{
    if (!Config.StatusOnlineTimer)
        return std::string(9, ' ');
    // Bit 0x80 is the carrier. The drop is logged only on the first offline call after an online
    // one, and the timer restarts at the next carrier.
    if (!(StatusFrom.modemStatus() & 0x80)) {
        onlineSince = 0;
        if (wasOnline)
            LogLine("Offline : Carrier dropped");
        wasOnline = false;
        return " Offline  ";
    }
    if (onlineSince == 0)
        onlineSince = now;
    wasOnline = true;
    long elapsed = static_cast<long>(now - onlineSince);
    // A clock set backwards shows zero rather than a negative time. For 3725 seconds the field
    // reads 1:02:05.
    if (elapsed < 0)
        elapsed = 0;
    return Format(" %2ld:%02ld:%02ld ", elapsed / 3600, elapsed / 60 % 60, elapsed % 60);
}

std::string ClockField(const StatusTime &now)
{
    if (!Config.StatusClock)
        return std::string(10, ' ');
    // Converts to 12-hour time: hour 0 shows 12A, 12 shows 12P and 13 shows 1P.
    int hour = now.hours % 24;
    const char suffix = hour >= 12 ? 'P' : 'A';
    if (hour > 12)
        hour -= 12;
    if (hour == 0)
        hour = 12;
    return Format("%2d:%02d:%02d%c \xB1", hour, now.minutes, now.seconds, suffix);
}

std::string Toggle(bool on, const char *text)
{
    // Two blanks keep an off toggle as wide as the two-character texts.
    return on ? text : "  ";
}

}  // namespace

// capture starts as NoFlag, so it reads false until something replaces it.
StatusSources StatusFrom = {
    PortOpenNumber, PortModemStatus, PortXonXoffActive, PortXoffHeld, PortRtsCtsActive,
    PrinterOn, NoFlag, LearningOn, LearnKeyName, DoorwayKeyName, ActiveEmulationName,
};

void ResetStatusLine()
{
    lastClockSeconds = -1;
    onlineSince = 0;
    wasOnline = false;
}

void RedrawStatusLineAt(const StatusTime &now)
{
    // Nothing is drawn while the status row or line is zero or PendingScript holds a name.
    if (Config.StatusRow == 0 || Config.StatusLine == 0 || PendingScript[0] != '\0')
        return;
    // Draws at most once per clock second value.
    if (now.seconds == lastClockSeconds)
        return;
    lastClockSeconds = now.seconds;

    if (StatusFrom.xonXoffActive() && StatusFrom.xoffHeld()) {
        ShowRow("\xB1 VR \xB1 XOFF received. No keys will work until XON is recieved or you "
                "press ESC \xB1");
        return;
    }
    if (StatusFrom.learning()) {
        ShowRow(Format("\xB1 VR \xB1 Script Learn \xB1 Now recording actions. Press %-12s to stop"
                       "        \xB1",
                       StatusFrom.learnKeyName()));
        return;
    }
    if (Config.Doorway) {
        ShowRow(Format("\xB1 VR \xB1 Doorway Mode \xB1 No commands available. Press %-12s to turn "
                       "it off \xB1",
                       StatusFrom.doorwayKeyName()));
        return;
    }

    std::string row = "\xB1 VR \xB1 ";
    row += LinkField();
    row += OnlineField(now.epoch);
    row += "\xB1 ";
    row += ClockField(now);
    row += " ";
    row += Toggle(Config.LogEnabled, "L ");
    row += Toggle(StatusFrom.printerEcho(), "P ");
    row += Toggle(StatusFrom.capture(), "C ");
    row += Toggle(Config.Echo, "E ");
    row += Toggle(Config.XonXoff, "X ");
    row += Toggle(Config.LineFeeds, "F ");
    row += Toggle(StatusFrom.rtsCtsActive(), "R ");
    row += Config.BiosVideo ? "B" : " ";
    row += " ";
    row += Format("\xB1 %-13s \xB1", StatusFrom.emulationName(Config.Emulation));
    ShowRow(row);
}

void RedrawStatusLine()
{
    // localtime_r fills the caller's own struct tm.
    std::time_t epoch = std::time(nullptr);
    std::tm local{};
    localtime_r(&epoch, &local);
    RedrawStatusLineAt({epoch, local.tm_hour, local.tm_min, local.tm_sec});
}

namespace {

int MsToNextSecond()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // Taken 400 ms past the turn, the result is 602 ms.
    long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    // A little past the turn, so that the clock read after the sleep shows the new second.
    return int(1000 - ms) + 2;
}

}  // namespace

void StatusLineLoopOnce()
{
    // Only the redraw holds StatusGate, so the sleep does not keep other holders waiting.
    StatusGate.Enter();
    RedrawStatusLine();
    StatusGate.Leave();
    SleepMs(MsToNextSecond());
}
