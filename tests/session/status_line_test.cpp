/*
 * Tests the status line on row 25 of a memory console. Its fields are separated by shade cells; it
 * shows notices in their place, runs an online timer, logs each carrier drop once, and can be
 * switched off. StatusFrom is the table of sources the line reads: the fixture points them at the
 * FakeLink values in link, sets the Config fields the line reads, and puts the table back in
 * TearDown. At and After pass both the seconds count and the wall time to RedrawStatusLineAt, so
 * the test controls time fully. One test instead wires the real port code to a modem on a Unix
 * socket.
 */
#include "session/status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "config/config_record.h"
#include "platform/term/console_memory.h"
#include "platform/serial/modem_lines.h"
#include "platform/fs/paths.h"
#include "platform/net/socket.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "services/gates.h"
#include "services/usage_log.h"
#include "session/status_line_port.h"

namespace {

// Each field answers one StatusFrom source. It is reset to these values in each SetUp.
struct FakeLink {
    int openNumber = 1;
    int modemStatus = 0;
    bool xonXoff = false, xoffHeld = false, rtsCts = false;
    bool printer = false, capture = false, learning = false;
} link;

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        link = FakeLink{};
        // Saved before any source is replaced, so TearDown can restore the real table.
        saved = StatusFrom;
        StatusFrom.openNumber = [] { return link.openNumber; };
        StatusFrom.modemStatus = [] { return link.modemStatus; };
        StatusFrom.xonXoffActive = [] { return link.xonXoff; };
        StatusFrom.xoffHeld = [] { return link.xoffHeld; };
        StatusFrom.rtsCtsActive = [] { return link.rtsCts; };
        StatusFrom.printerEcho = [] { return link.printer; };
        StatusFrom.capture = [] { return link.capture; };
        StatusFrom.learning = [] { return link.learning; };
        StatusFrom.learnKeyName = [] { return "Alt-L"; };
        StatusFrom.doorwayKeyName = [] { return "Alt-="; };
        Config.StatusRow = 25;
        Config.StatusLine = 1;
        Config.StatusClock = 1;
        Config.StatusOnlineTimer = 1;
        Config.StatusPortInfo = 1;
        Config.Port = 2;
        Config.Speed = 38400;
        Config.Parity = 0;
        Config.DataBits = 8;
        Config.StopBits = 1;
        Config.LogEnabled = Config.Echo = Config.XonXoff = Config.LineFeeds = 0;
        Config.BiosVideo = Config.Doorway = 0;
        Config.Emulation = 1;
        // Foreground 0 on background 3 gives attribute 3 × 16 + 0 = 0x30, checked at both ends of
        // the row.
        Config.StatusFg = 0;
        Config.StatusBg = 3;
        PendingScript[0] = '\0';
        // Each test starts the line's own state afresh.
        ResetStatusLine();
        tick = 1000;
    }
    void TearDown() override
    {
        StatusFrom = saved;
        LogClose();
        ConsoleAttach(nullptr);
    }

    // Redraws at hh:mm:ss, with the online clock running in step.
    std::string At(int h, int m, int s)
    {
        // tick drives the online timer. h, m and s are the time shown on the clock.
        RedrawStatusLineAt({tick, h, m, s});
        return mem.RowText(24);
    }
    // Moves the seconds-since-1970 clock on and redraws (a new second each time).
    std::string After(int seconds)
    {
        tick += seconds;
        // The shown seconds follow tick modulo 60, so each call falls on a new second and the row
        // is redrawn. For example, tick 1001 shows 10:00:41.
        return At(10, 0, static_cast<int>(tick % 60));
    }

    MemoryConsole mem;
    StatusSources saved{};
    std::time_t tick = 0;
};

const std::string Shade = "\xB1";

TEST_F(StatusLineTest, FieldsInOrder)
{
    link.rtsCts = true;
    Config.LogEnabled = 1;
    Config.LineFeeds = 1;
    // The cells are: shade at 0, " VR " at 1 to 4, the link field at 7 to 21, the timer at 23 to
    // 32, the clock at 35 to 43, and the toggles from 46. L, F and R come from LogEnabled,
    // LineFeeds and rtsCts.
    EXPECT_EQ(At(9, 5, 7), Shade + " VR " + Shade + " COM2 38400 N81 " + Shade + " Offline  " +
                               Shade + "  9:05:07A " + Shade + " L         F R   " + Shade +
                               " ANSI          " + Shade);
    EXPECT_EQ(mem.AttrAt(24, 0), 0x30);
    EXPECT_EQ(mem.AttrAt(24, 79), 0x30);
}

TEST_F(StatusLineTest, EveryToggleAndTheBiosFlag)
{
    link.printer = link.capture = link.rtsCts = true;
    Config.LogEnabled = Config.Echo = Config.XonXoff = Config.LineFeeds = Config.BiosVideo = 1;
    Config.Emulation = 3;
    // The toggles fill fixed places in the order L P C E X F R B. Emulation 3 is shown as VT-100.
    EXPECT_EQ(At(9, 5, 7).substr(46), " L P C E X F R B " + Shade + " VT-100        " + Shade);
}

TEST_F(StatusLineTest, ClockAtNoonAndMidnight)
{
    struct Case { int h, m, s; const char *text; };
    const Case cases[] = {
        {12, 30, 0, "12:30:00P"}, {0, 10, 0, "12:10:00A"}, {23, 59, 59, "11:59:59P"},
        {11, 59, 58, "11:59:58A"}, {13, 0, 1, " 1:00:01P"}, {1, 2, 3, " 1:02:03A"},
    };
    for (const Case &c : cases) {
        ResetStatusLine();
        // Hours run 12, 1 to 11. A one-digit hour gets a leading blank, as in " 1:00:01P", and
        // midnight shows as 12 with A.
        EXPECT_EQ(At(c.h, c.m, c.s).substr(35, 11), std::string(c.text) + " " + Shade) << c.text;
    }
}

TEST_F(StatusLineTest, OnlineTimerRunsFromTheFirstCarrier)
{
    link.modemStatus = 0xB0;
    EXPECT_EQ(After(0).substr(23, 10), "  0:00:00 ");
    // 3723 s is 1 h 2 min 3 s.
    EXPECT_EQ(After(3723).substr(23, 10), "  1:02:03 ") << "a blank before the hour, one after";
    link.modemStatus = 0x30;
    EXPECT_EQ(After(1).substr(23, 10), " Offline  ");
    link.modemStatus = 0x80;
    // A status of 0x80 after Offline restarts the timer at zero rather than going on from before.
    EXPECT_EQ(After(5).substr(23, 10), "  0:00:00 ") << "a new connection starts from zero";
}

TEST_F(StatusLineTest, CarrierDropIsLoggedOnceAfterCarrierWasSeen)
{
    char dir[] = "/tmp/vr-status-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/VRUSE.LOG";
    ASSERT_TRUE(LogOpen(path.c_str(), "w"));
    // A drop is logged only after carrier was seen, so starting offline writes nothing.
    After(1);                       // offline from the start: nothing to report
    link.modemStatus = 0x80;
    After(1);
    After(1);
    link.modemStatus = 0;
    After(1);
    After(1);                       // still down: reported once
    LogClose();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const std::string line = " | Offline : Carrier dropped\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line per drop";
    // The log holds only that one line: a 24-character time stamp, then the text.
    EXPECT_EQ(log.size(), 24 + line.size()) << "time stamp then the text";
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(StatusLineTest, NothingIsDrawnOrWatchedWhenTheLineIsOff)
{
    const std::string blank = mem.RowText(24);
    struct Case { int row, line; const char *pending; };
    // Three ways the line is off: status row 0, StatusLine 0, or a script name pending. In each, a
    // carrier rise and fall leave row 25 blank.
    const Case cases[] = {{0, 1, ""}, {25, 0, ""}, {25, 1, "LOGIN.CMD"}};
    for (const Case &c : cases) {
        Config.StatusRow = static_cast<int16_t>(c.row);
        Config.StatusLine = static_cast<int16_t>(c.line);
        std::snprintf(PendingScript, sizeof PendingScript, "%s", c.pending);
        link.modemStatus = 0x80;
        After(1);
        link.modemStatus = 0;
        After(1);
        EXPECT_EQ(mem.RowText(24), blank) << c.row << c.line << c.pending;
    }
    // The carrier was never watched, so turning the line on now logs no drop.
    Config.StatusRow = 25;
    Config.StatusLine = 1;
    PendingScript[0] = '\0';
    // Carrier was never watched while the line was off, so no drop is logged now.
    EXPECT_EQ(After(1).substr(23, 10), " Offline  ");
}

TEST_F(StatusLineTest, RowChangesAtMostOnceASecond)
{
    // Echo changes within the same second, but the row is not redrawn until the second changes.
    const std::string first = At(8, 0, 0);
    Config.Echo = 1;
    EXPECT_EQ(At(8, 0, 0), first) << "same second: not redrawn";
    EXPECT_NE(At(8, 0, 1), first);
}

TEST_F(StatusLineTest, Notices)
{
    link.xonXoff = true;
    link.xoffHeld = true;
    link.learning = true;
    Config.Doorway = 1;
    // XOFF wins over learning and learning wins over doorway. The key names are padded to a fixed
    // width inside the text.
    EXPECT_EQ(At(1, 0, 0), Shade + " VR " + Shade +
                               " XOFF received. No keys will work until XON is recieved or you "
                               "press ESC " + Shade)
        << "XOFF wins over learning";
    link.xoffHeld = false;
    EXPECT_EQ(At(1, 0, 1), Shade + " VR " + Shade + " Script Learn " + Shade +
                               " Now recording actions. Press Alt-L        to stop        " + Shade);
    link.learning = false;
    EXPECT_EQ(At(1, 0, 2), Shade + " VR " + Shade + " Doorway Mode " + Shade +
                               " No commands available. Press Alt-=        to turn it off " + Shade);
}

TEST_F(StatusLineTest, LinkField)
{
    struct Case { int port, open, parity, data, stop, info, modem; long speed; const char *text; };
    // The link field is 16 cells. Parity 1 shows E and 2 shows O. COM8 at 115200 has no gap, port
    // 9 shows PIPE, and an open number of 0 or StatusPortInfo 0 gives "PORT NOT READY".
    const Case cases[] = {
        {1, 1, 1, 7, 1, 1, 0, 2400, "COM1  2400 E71 \xB1"},
        {8, 8, 2, 8, 2, 1, 0, 115200, "COM8115200 O82 \xB1"},
        {9, 9, 0, 8, 1, 1, 0xB1, 19200, "PIPE 19200 N81 \xB1"},
        {3, 0, 0, 8, 1, 1, 0, 9600, "PORT NOT READY \xB1"},
        {3, 3, 0, 8, 1, 0, 0, 9600, "PORT NOT READY \xB1"},
    };
    for (const Case &c : cases) {
        Config.Port = static_cast<int16_t>(c.port);
        link.openNumber = c.open;
        link.modemStatus = c.modem;
        Config.Parity = static_cast<int16_t>(c.parity);
        Config.DataBits = static_cast<int16_t>(c.data);
        Config.StopBits = static_cast<int16_t>(c.stop);
        Config.StatusPortInfo = static_cast<int16_t>(c.info);
        Config.Speed = static_cast<int32_t>(c.speed);
        EXPECT_EQ(After(1).substr(7, 16), c.text) << c.text;
    }
}

TEST_F(StatusLineTest, PipeWithCarrierRunsTheTimer)
{
    Config.Port = 9;
    link.openNumber = 9;
    link.modemStatus = 0xB1;
    After(1);
    // With status 0xB1 on the pipe the timer runs: 62 seconds after the call is seen, it shows
    // 0:01:02.
    EXPECT_EQ(After(62).substr(7, 26), "PIPE 38400 N81 \xB1  0:01:02 ");
}

// Port 9 to a network modem: the status line reads the real link, whose carrier is the
// modem's call as it publishes it beside its socket, and a dropped call is logged like a
// dropped line.
TEST_F(StatusLineTest, PipeCarrierIsTheModemsCall)
{
    char dir[] = "/tmp/vr-status-pipe-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const char *old = std::getenv("XDG_RUNTIME_DIR");
    const std::string oldRuntime = old ? old : "";
    // The runtime directory is moved into the temp dir so the pipe's socket is made there.
    setenv("XDG_RUNTIME_DIR", dir, 1);
    ASSERT_EQ(EnsurePipeDirectory(), 0);
    std::snprintf(Config.PipeName, sizeof Config.PipeName, "\\PIPE\\STATUSTEST");
    const std::string socket = PipePath(Config.PipeName);
    // The test listens on the pipe's socket and plays the network modem.
    const int listener = UnixListen(socket.c_str());
    ASSERT_GE(listener, 0);
    const std::string logPath = std::string(dir) + "/VRUSE.LOG";
    ASSERT_TRUE(LogOpen(logPath.c_str(), "w"));

    // The real port code now answers the line, so the carrier comes from what the modem publishes.
    StatusFrom.openNumber = PortOpenNumber;
    StatusFrom.modemStatus = PortModemStatus;
    Config.Port = 9;
    StartPortReader();
    OpenPort(9, 38400, 0, 8, 1);
    int modem = accept(listener, nullptr, nullptr);
    ASSERT_GE(modem, 0);

    // PublishModemLines sets the line status the port reads beside the socket.
    ASSERT_EQ(PublishModemLines(socket, 0x30), 0);
    EXPECT_EQ(After(1).substr(7, 26), "PIPE 38400 N81 " + Shade + " Offline  ") << "connected, no call";
    ASSERT_EQ(PublishModemLines(socket, 0xB0), 0);
    After(1);
    // The call started on the previous redraw, so 65 more seconds show 0:01:05.
    EXPECT_EQ(After(65).substr(23, 10), "  0:01:05 ") << "the call is up";
    ASSERT_EQ(PublishModemLines(socket, 0x30), 0);
    EXPECT_EQ(After(1).substr(23, 10), " Offline  ") << "the remote side hung up";
    ASSERT_EQ(PublishModemLines(socket, 0xB0), 0);
    EXPECT_EQ(After(1).substr(23, 10), "  0:00:00 ") << "a new call starts from zero";
    // The modem goes away in the middle of a call, its lines still saying carrier.
    close(modem);
    // Closing the socket mid-call while the lines still say carrier. The test polls for up to 3000
    // × 10 ms until the port reports 0x31, and the line then shows Offline.
    for (int i = 0; i < 3000 && GetModemStatus() != 0x31; ++i)
        SleepMs(10);
    EXPECT_EQ(After(1).substr(23, 10), " Offline  ");

    StopPortReader();
    ClosePort();
    CommPort.IsPipe = 0;
    LogClose();
    close(listener);
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    size_t drops = 0;
    for (size_t at = log.find("Offline : Carrier dropped"); at != std::string::npos;
         at = log.find("Offline : Carrier dropped", at + 1))
        ++drops;
    // Two drops: the remote hang-up and the modem going away.
    EXPECT_EQ(drops, 2u) << log;
    Config.PipeName[0] = '\0';
    if (old)
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
}

TEST_F(StatusLineTest, FieldsSwitchedOff)
{
    Config.StatusClock = 0;
    Config.StatusOnlineTimer = 0;
    const std::string row = At(7, 0, 0);
    // With clock and timer off, their cells become blanks around one shade: 9 blanks where the
    // clock was and 10 where the timer was.
    EXPECT_EQ(row.substr(23, 9 + 2 + 10), std::string(9, ' ') + Shade + " " + std::string(10, ' '));
    // The row is two cells shorter, so the final shade moves left and two blanks end the row.
    EXPECT_EQ(row.substr(44), "                 " + Shade + " ANSI          " + Shade + "  ")
        << "the row is two cells shorter and ends in blanks";
}

}  // namespace
