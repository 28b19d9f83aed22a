/*
 * Dials the marked phone-book entries one after another until one connects or the user stops.
 * DialMarked walks the book in rounds from a start index and calls Attempt for each marked entry.
 * Attempt opens the line at the entry's settings and sends prefix, number and postfix;
 * WaitForResult then reads and classifies the modem's lines while handling keys. One DialRun
 * carries the shared state: stop ends the rounds, connected records a connection, and lastMessage
 * is shown in the box at the next attempt.
 */
#include "dialer/dialer.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/config_record.h"
#include "dialer/dial_codes.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_box.h"
#include "dialer/dialer_connect.h"
#include "dialer/dialer_draw.h"
#include "dialer/phone_screen_texts.h"
#include "dialer/dialer_line.h"
#include "dialer/modem_response.h"
#include "dialer/phone_screen.h"
#include "emulation/emulation.h"
#include "platform/sync.h"
#include "screen/console.h"

int DialerConnectedEntry = -1;
char DialerLastMessage[80] = "None";

namespace {

// Sends through the link, pausing Pacing ms where the walker says so.
struct LineSink : DialSink {
    void Byte(uint8_t b) override { DialerSendByte(b); }
    void Pause() override
    {
        if (Config.Pacing > 0)
            SleepMs(Config.Pacing);
    }
};

enum : int {
    KeyEsc = 0x011B,
    KeyPlus = 0x0D2B,   // the main keyboard's "+"; the keypad's is 0x4E2B
    KeyMinus = 0x0C2D,
    ResponseLineMax = 80,
    QuietPolls = 40,
    QuietPollMs = 25,   // 40 of them make a count-down step of about a second
};

struct DialRun {
    int start = 0;
    int pageRows = 10;
    int attempt = 1;
    bool stop = false;
    bool connected = false;
    char lastMessage[80] = "None";
    DialerBox box{};
};

void Now(int &h, int &m, int &s)
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    h = local.tm_hour;
    m = local.tm_min;
    s = local.tm_sec;
}

// fmt takes up to two %s. b defaults to an empty string for formats with one, and the result is
// cut to 79 characters.
void SetLast(DialRun &run, const char *fmt, const char *a, const char *b = "")
{
    std::snprintf(run.lastMessage, sizeof run.lastMessage, fmt, a, b);
}

// Tells the modem to give up the call: CR, a quarter second, CR.
void AbandonCall()
{
    DialerSendByte('\r');
    SleepMs(250);
    DialerSendByte('\r');
}

// The emulation a call to the entry runs: its own, else the configured one.
int EntryEmulationNumber(const PhoneEntry &e)
{
    // Matches the entry's letter against the first letter of each emulation name. An entry whose
    // letter is NUL, or matches no name, uses Config.Emulation.
    for (int n = 0; n < EMULATION_COUNT; ++n)
        if (e.EntryEmulation != '\0' && EmulationNames[n][0] == e.EntryEmulation)
            return n;
    return Config.Emulation;
}

void PrepareLine(const PhoneEntry &e)
{
    int32_t speed = Config.LockedPort ? Config.Speed : e.EntrySpeed;
    SleepMs(100);
    DialerOpenLine(speed, e.EntryParity, e.EntryDataBits, e.EntryStopBits);
    // Flushing after opening drops whatever arrived before this attempt, so the lines read later
    // come from this dial.
    DialerFlushLine();
    DialerSetXonXoff(Config.XonXoff);
    SleepMs(50);
    DialerSendByte('\r');
    DialerSendByte('\r');
    SleepMs(250);
}

// One response line: up to a CR, 80 stored characters, or 100 ms without a further byte.
void ReadResponseLine(DialRun &run, char *line)
{
    int len = 0;
    run.box.ModemBlank();
    for (;;) {
        int b = DialerReadByte(100);
        if (b < 0 || b == '\r')
            break;
        if (b < 32)
            continue;  // LF and other controls are not kept
        run.box.ModemEcho(len, static_cast<char>(b));
        line[len++] = static_cast<char>(b);
        if (len == ResponseLineMax)
            break;
    }
    // Upper-casing comes after the echo, so the box shows the modem's own case while
    // classification sees upper case.
    line[len] = '\0';
    for (int i = 0; i < len; ++i)
        line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
}

// Waits about a second for a byte or a key.
void QuietStep()
{
    for (int i = 0; i < QuietPolls; ++i) {
        if (DialerBytesWaiting() > 0 || PeekKeyCode() != 0)
            return;
        SleepMs(QuietPollMs);
    }
}

// The attempt on one entry; true when it is over (answered, refused, skipped, timed out).
void WaitForResult(DialRun &run, int index)
{
    PhoneEntry &e = BookEntry(index);
    // With a ConnectTimeout of 45 the count starts at 47 and runs from 47 down to 0. Each pass of
    // the loop costs one step, except a pass for an unknown key, and the attempt ends when the
    // count drops below 0.
    int countdown = Config.ConnectTimeout + 2;
    for (;;) {
        if (countdown < 0) {
            SetLast(run, "No response from %s", e.Name);
            return;
        }
        run.box.Countdown(countdown);
        if (DialerBytesWaiting() > 0) {
            char line[ResponseLineMax + 1];
            ReadResponseLine(run, line);
            UpperModemResponses(Config);
            ModemClassification c = ClassifyResponse(line, Config);
            switch (c.verdict) {
            case ModemVerdict::Busy:
                SetLast(run, "%s was busy", e.Name);
                return;
            case ModemVerdict::Connect:
                run.connected = true;
                DialerConnect(index, line, run.box);
                run.stop = true;
                return;
            case ModemVerdict::NoConnect:
                SetLast(run, "Unable to connect to %s: %s", e.Name, c.matched);
                return;
            case ModemVerdict::Error:
                SetLast(run, "Error response : %s", c.matched);
                return;
            case ModemVerdict::Ignored:
                break;
            }
        }
        // At 0 there is no quiet wait, so that last step passes at once and the next pass reports
        // no response.
        if (countdown != 0 && DialerBytesWaiting() == 0 && PeekKeyCode() == 0)
            QuietStep();
        if (PeekKeyCode() != 0) {
            int key = WaitKeyCode();
            int ch = key & 0xFF;
            if (key == KeyEsc) {
                run.stop = true;
                AbandonCall();
                return;
            } else if (ch == ' ') {
                SetLast(run, "Skipped over %s", e.Name);
                return;
            } else if (key == KeyPlus) {
                // Plus and minus move the count by five steps. Minus can take it below 0, which
                // ends the attempt on the next pass.
                countdown += 5;
            } else if (key == KeyMinus) {
                countdown -= 5;
            } else if (ch == 'U' || ch == 'u') {
                BookMark(index) = 0;
                SetLast(run, "Removed %s from the redial list", e.Name);
                PhoneScreenShowMarked();
                // Stopping here has to hang up itself, since Attempt only abandons the call when
                // the run goes on.
                if (MarkedCount() == 0) {
                    run.stop = true;
                    AbandonCall();
                }
                return;
            } else {
                continue;  // an unknown key costs no time
            }
        }
        --countdown;
    }
}

// Counts from RedialDelay down to 0 inclusive, one second per step: a delay of 3 shows 3, 2, 1, 0
// and takes about four seconds. Each second has a monotonic deadline, so keys other than Esc do
// not shorten it.
void RedialPause(DialRun &run)
{
    DialerStatus(StatusPausing);
    for (int n = Config.RedialDelay; n >= 0 && !run.stop; --n) {
        run.box.Pausing(n);
        std::timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        long untilMs = until.tv_sec * 1000L + until.tv_nsec / 1000000L + 1000;
        for (;;) {
            std::timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long left = untilMs - (now.tv_sec * 1000L + now.tv_nsec / 1000000L);
            if (left <= 0)
                break;
            if (WaitKeyCodeFor(static_cast<int>(left)) == KeyEsc) {
                run.stop = true;
                break;
            }
        }
    }
}

void Attempt(DialRun &run, int index)
{
    PhoneEntry &e = BookEntry(index);
    DialerStatus(StatusCountdown);
    PhoneScreenShowEntry(index);
    run.box.Title(e.Name, run.attempt, Config.ConnectTimeout + 2);
    run.box.LastMessage(run.lastMessage);
    int h, m, s;
    Now(h, m, s);
    run.box.AttemptStarted(h, m, s);

    PrepareLine(e);
    // The emulation is announced before the dial string. DialerTellEmulation consumes its own
    // answer, so WaitForResult sees only the dial's.
    DialerTellEmulation(EntryEmulationNumber(e));
    SendModemString(Config.DialPrefix);
    SendNumber(e.Number);
    SendModemString(Config.DialPostfix);

    WaitForResult(run, index);
    // On a connection DialerConnect has already written DialerLastMessage, so the run's message is
    // not copied over it.
    if (run.connected)
        return;
    std::snprintf(DialerLastMessage, sizeof DialerLastMessage, "%s", run.lastMessage);
    run.box.LastMessage(run.lastMessage);
    // Esc, and removing the last mark, already hung up in WaitForResult. Every other outcome hangs
    // up here and waits before the next entry.
    if (!run.stop) {
        AbandonCall();
        RedialPause(run);
    }
}

}  // namespace

void SendModemString(const char *text)
{
    LineSink sink;
    WalkModemString(text, sink);
}

// The caller's buffer is changed: the number stays upper-cased after the call.
void SendNumber(char *number)
{
    for (char *p = number; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    LineSink sink;
    WalkNumber(number, Phone->DialingCodes, sink);
}

int DialMarked(int startIndex, int pageRows)
{
    DialRun run;
    run.start = startIndex;
    run.pageRows = pageRows;
    // The box sits nine rows below the page: row 19 for a 10-row page, row 39 for a 30-row one.
    run.box.top = pageRows + 9;
    PhoneScreenClearCommands();
    run.box.Draw();
    int h, m, s;
    Now(h, m, s);
    run.box.RunStarted(h, m, s);

    int last = BookLastIndex();
    if (run.start < 0 || run.start > last)
        run.start = 0;
    while (!run.stop) {
        // A cycle with nothing marked would spin for ever: stop instead.
        bool dialled = false;
        int index = run.start;
        // Each round visits every index once, wrapping past last: from start 5 with last 199 it
        // goes 5 to 199, then 0 to 4.
        do {
            if (BookMark(index) != 0) {
                dialled = true;
                Attempt(run, index);
                ++run.attempt;
            }
            index = index >= last ? 0 : index + 1;
        } while (!run.stop && index != run.start);
        if (!dialled)
            break;
    }

    // Without a connection the line goes back to the configured speed and framing, and the box
    // gives way to the command lines.
    if (!run.connected) {
        DialerFlushLine();
        SleepMs(100);
        DialerOpenLine(Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
        run.box.Clear();
        PhoneScreenDrawCommands();
    }
    SetTextWindow(1, 1, 80, Config.ScreenRows - Config.StatusLine);
    return run.connected ? 1 : 0;
}
