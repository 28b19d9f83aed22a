// The dialer against a scripted modem on a real pty line.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "dialer/dialer.h"
#include "dialer/dialer_seams.h"
#include "dialer_fixture.h"
#include "emulation/emulation.h"
#include "platform/sync.h"
#include "services/gates.h"
#include "services/usage_log.h"

namespace {

// Today's local date as two-digit month/day/year, the form an entry's LastCall is compared
// against.
std::string Today()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    // tm_mon counts from 0, hence the + 1; tm_year counts from 1900, so % 100 keeps its last two
    // digits.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100);
    return text;
}

TEST(DialerRun, BusyThenRedialThenConnect)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    // Two queued results: the first attempt meets BUSY and the redial connects at 14400.
    modem.QueueDialResult("BUSY");
    modem.QueueDialResult("CONNECT 14400/ARQ");

    std::strcpy(w.book->DialingCodes[0], "9,");
    // The leading letter picks a dialing code: 'a' becomes A, and Code A is DialingCodes[0] =
    // "9,", so both dials send ATDT9,555.
    PhoneEntry &e = w.Entry(3, "Night Owl BBS", "a555");
    e.EntryEmulation = 'A';
    e.EntryProtocol = 'z';
    e.Duplex = 1;
    e.TotalCalls = 4;
    std::strcpy(e.ScriptFile, "owl.cmd");
    w.book->Marks[3] = 1;
    // Entry 5 is not marked, so it must never be dialled and its call count stays 0.
    w.Entry(5, "Unmarked", "5551234");
    PendingScript[0] = '\0';
    Config.Emulation = 0;
    Config.Echo = 0;
    Config.LineFeeds = 1;
    // The log name carries the process id, so test runs in separate processes do not share a file.
    std::string log = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/vr_dial_log_" + std::to_string(getpid());
    ASSERT_TRUE(LogOpen(log.c_str(), "w"));

    // DialMarked returns 1 once a marked entry connects.
    ASSERT_EQ(DialMarked(0, 10), 1);

    LogClose();
    std::ifstream logIn(log);
    std::string logText((std::istreambuf_iterator<char>(logIn)), {});
    std::remove(log.c_str());
    EXPECT_NE(logText.find(" | Connected to Night Owl BBS\n"), std::string::npos) << logText;

    EXPECT_EQ(modem.DialCommands(), (std::vector<std::string>{"ATDT9,555", "ATDT9,555"}));
    EXPECT_STREQ(e.Number, "A555") << "the number is upper-cased in place";
    // A single increment, although the entry was dialled twice.
    EXPECT_EQ(e.TotalCalls, 5);
    EXPECT_EQ(std::string(e.LastCall), Today());
    EXPECT_EQ(e.Modified, 1);
    // Config takes the line speed from the CONNECT result, the emulation from the entry's 'A' and
    // echo from its Duplex of 1.
    EXPECT_EQ(Config.Speed, 14400);
    EXPECT_EQ(Config.Emulation, EMULATION_ANSI);
    EXPECT_EQ(Config.Echo, 1);
    EXPECT_EQ(Config.LineFeeds, 1) << "restored after the run";
    // Mark 1 leaves the entry's script pending, and the mark itself is cleared on connect.
    EXPECT_STREQ(PendingScript, "owl.cmd");
    EXPECT_EQ(w.book->Marks[3], 0);
    EXPECT_EQ(DialerConnectedEntry, 3);
    EXPECT_EQ(Phone->CurrentEntry, 3);
    EXPECT_EQ(w.book->Entries[5].TotalCalls, 0);
    EXPECT_NE(w.BoxTitle().find("Attempt 2"), std::string::npos) << w.BoxTitle();
    EXPECT_NE(w.BoxLast().find("Connect. For terminal, press any key..."), std::string::npos)
        << w.BoxLast();
    EXPECT_EQ(w.console.Title(), "Connected to Night Owl BBS");
}

TEST(DialerRun, LockedPortKeepsTheSpeed)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("CONNECT 14400/ARQ");
    // With a locked port, neither the CONNECT rate nor the entry's 1200 may replace the configured
    // 19200.
    Config.LockedPort = 1;
    Config.Speed = 19200;
    PhoneEntry &e = w.Entry(0, "Locked", "5551234");
    e.EntrySpeed = 1200;
    w.book->Marks[0] = 1;

    ASSERT_EQ(DialMarked(0, 10), 1);
    EXPECT_EQ(Config.Speed, 19200);
}

TEST(DialerRun, EscapeStopsAndHangsUpTheCall)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("");  // the modem says nothing
    w.Entry(0, "Quiet", "5550000");
    w.book->Marks[0] = 1;
    // 0x011B is the ESC key code, pushed while the modem stays silent.
    w.console.PushKey(0x011B);

    EXPECT_EQ(DialMarked(0, 10), 0);
    EXPECT_EQ(modem.DialCommands().size(), 1u);
    EXPECT_EQ(w.book->Marks[0], 1) << "marks survive a stopped run";
    // The dial, then the CR that abandons it (the last CR may fall to the closing flush).
    std::string after = modem.Received().substr(modem.Received().find("ATDT"));
    // 13 characters: ATDT, the seven digits, the CR that ends the dial and the CR sent to stop it.
    EXPECT_EQ(after.substr(0, 13), "ATDT5550000\r\r");
}

TEST(DialerRun, UnmarkingTheOnlyEntryStopsTheRun)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("");
    w.Entry(7, "Gone", "5550000");
    w.book->Marks[7] = 1;
    w.console.PushKey(0x1655);  // U

    // Unmarking the last marked entry leaves nothing to dial, so the run returns 0 without
    // connecting.
    EXPECT_EQ(DialMarked(7, 10), 0);
    EXPECT_EQ(w.book->Marks[7], 0);
    EXPECT_STREQ(DialerLastMessage, "Removed Gone from the redial list");
}

TEST(DialerRun, SpaceSkipsAndTheEntryIsDialledAgain)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("");
    modem.QueueDialResult("");
    w.Entry(0, "Twice", "5550000");
    w.book->Marks[0] = 1;
    // 0x3920 is Space: it drops the current attempt, and the still-marked entry is dialled again.
    w.console.PushKey(0x3920);
    // DialMarked blocks this thread, so ESC must come from another one once the second dial is
    // seen, waiting up to 60000 ms.
    std::thread stopper([&] {
        modem.WaitForDials(2, 60000);
        w.console.PushKey(0x011B);
    });
    EXPECT_EQ(DialMarked(0, 10), 0);
    stopper.join();
    EXPECT_EQ(modem.DialCommands().size(), 2u);
}

TEST(DialerRun, ResultsThatEndAnAttempt)
{
    struct Case { const char *result; int timeout; const char *message; };
    static const Case cases[] = {
        {"NO CARRIER", 20, "Unable to connect to Bob: NO CARRIER"},
        {"ERROR", 20, "Error response : ERROR"},
        {"BUSY", 20, "Bob was busy"},
        {"", -3, "No response from Bob"},  // a count-down below 0 gives up at once
    };
    // Each row gets a fresh DialerWorld and modem, so no state carries from one result to the
    // next.
    for (const Case &c : cases) {
        DialerWorld w;
        ScriptedModem modem;
        ASSERT_TRUE(modem.Ok());
        w.UseModem(modem);
        modem.QueueDialResult(c.result);
        Config.ConnectTimeout = static_cast<int16_t>(c.timeout);
        // A redial delay of 30 keeps the run in its pause long enough for the stopper to see
        // Pausing in the box title.
        Config.RedialDelay = 30;
        w.Entry(0, "Bob", "5550000");
        w.book->Marks[0] = 1;
        // ESC in the pause after the attempt ends the run.
        std::thread stopper([&] {
            // Polls every 50 ms for up to 600 rounds, about 30 s. It pushes ESC whether or not the
            // pause appeared, so the run cannot hang.
            for (int i = 0; i < 600 && w.BoxTitle().find("Pausing") == std::string::npos; ++i)
                SleepMs(50);
            w.console.PushKey(0x011B);
        });
        EXPECT_EQ(DialMarked(0, 10), 0) << c.result;
        stopper.join();
        EXPECT_STREQ(DialerLastMessage, c.message);
        // Each result ends the attempt after one dial, and ESC stops the run before any redial.
        EXPECT_EQ(modem.DialCommands().size(), 1u) << c.result;
    }
}

TEST(DialerRun, NothingMarkedEndsAtOnce)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    w.Entry(0, "Nobody", "5550000");
    // With no entry marked, nothing is dialled and the run returns 0.
    EXPECT_EQ(DialMarked(0, 10), 0);
    EXPECT_TRUE(modem.DialCommands().empty());
}

}  // namespace

namespace {

TEST(DialerRun, CountDownKeys)
{
    DialerWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("");
    modem.SetEcho(false);  // nothing on the line to end a quiet step early
    Config.ConnectTimeout = 30;  // the count-down starts at 32
    w.Entry(0, "Slow", "5550000");
    w.book->Marks[0] = 1;
    // Keypad "+" does nothing and costs no step; main "+" adds 5, each "-" takes 5, and every
    // counted key is a step of its own: 32 + 5 - 1 - 4 * 6 = 12.
    for (int key : {0x4E2B, 0x0D2B, 0x0C2D, 0x0C2D, 0x0C2D, 0x0C2D})
        w.console.PushKey(key);

    // The first value other than the starting one that stays on the title line for a while
    // is the first quiet step's (the line is prepared under the starting value).
    std::string settled;
    // Samples the title every 5 ms for up to 4000 rounds, taking the 8 characters from "Time ",
    // such as "Time 012".
    std::thread watcher([&] {
        std::string last;
        int same = 0;
        for (int i = 0; i < 4000 && same < 60; ++i) {
            std::string title = w.BoxTitle();
            size_t at = title.find("Time ");
            std::string value = at == std::string::npos ? "" : title.substr(at, 8);
            // The count of identical samples resets on any change, on an empty value and on the
            // starting Time 032. Sixty in a row, about 300 ms, counts as settled.
            same = value == last && !value.empty() && value != "Time 032" ? same + 1 : 0;
            last = value;
            SleepMs(5);
        }
        settled = last;
        // ESC after settling ends the run, so DialMarked returns 0.
        w.console.PushKey(0x011B);
    });
    EXPECT_EQ(DialMarked(0, 10), 0);
    watcher.join();
    EXPECT_EQ(settled, "Time 012");
}

}  // namespace

namespace {

// The learning hook below is a lambda without captures, so the file it receives is kept in this
// file-level string.
std::string LearnedInto;

TEST(DialerRun, ConnectLeavesTheScriptOrLearnsIt)
{
    struct Case { uint8_t mark; const char *script; const char *pending; const char *learned; const char *what; };
    static const Case cases[] = {
        {1, "logon.cmd", "logon.cmd", "", "mark 1 leaves the script to run"},
        {1, "", "", "", "no script"},
        {1, "a_long_script_name.cmd", "", "", "a name PendingScript cannot hold is not cut off"},
        {2, "learn.cmd", "", "learn.cmd", "mark 2 learns the script"},
    };
    // DialerSeams is a global table; the copy is put back after the loop so the replaced hook does
    // not reach later tests.
    DialerSeamTable saved = DialerSeams;
    for (const Case &c : cases) {
        DialerWorld w;  // puts the program back as at start, the wiring too
        // Replaced inside the loop after each DialerWorld is built; the hook records the file it
        // is handed and returns 0.
        DialerSeams.startLearning = [](const char *file) {
            LearnedInto = file;
            return 0;
        };
        ScriptedModem modem;
        ASSERT_TRUE(modem.Ok());
        w.UseModem(modem);
        modem.QueueDialResult("CONNECT");
        std::strcpy(w.Entry(0, "Host", "1").ScriptFile, c.script);
        w.book->Marks[0] = c.mark;
        // A stale value shows that PendingScript is rewritten on each connect, and emptied when no
        // script is left to run.
        std::strcpy(PendingScript, "stale");
        LearnedInto.clear();
        ASSERT_EQ(DialMarked(0, 10), 1) << c.what;
        EXPECT_STREQ(PendingScript, c.pending) << c.what;
        EXPECT_EQ(LearnedInto, c.learned) << c.what;
    }
    DialerSeams = saved;
}

}  // namespace
