// The terminal start screen over a pty line whose far end is a small modem: the online
// question, the permanent initialisation string, and what the screen keeps afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../support/modem_pty.h"
#include "../support/scratch_dir.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "platform/console_memory.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "session/command_line.h"
#include "session/startup.h"
#include "session/wiring.h"

namespace {

constexpr int KeyY = 0x1559;
constexpr int KeyN = 0x314E;

// Builds one start-up world per test: a memory console, a scripted modem on the far end of a pty,
// and a config with flow control, scroll-back, logging, pacing and the init string all off, so the
// only bytes the modem receives are the ones the start screen itself sends.
struct StartWorld {
    MemoryConsole console{25, 50};
    ScriptedModem modem;

    StartWorld()
    {
        ConsoleAttach(&console);
        ResetProgramState();
        Config.Port = 1;
        Config.RtsCts = 0;
        Config.XonXoff = 0;
        Config.ScrollBack = 0;
        Config.LogEnabled = 0;
        Config.Pacing = 0;
        Config.ModemInit[0] = '\0';
        // Port 1 finds its device through VR_COM1, so pointing it at the pty's slave side makes
        // the start screen open the modem's line.
        setenv("VR_COM1", modem.SlavePath().c_str(), 1);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 24);
        TermInit(24);
        SelectEmulation(EMULATION_TTY);
    }
    ~StartWorld()
    {
        // The destructor clears the global state the constructor and the test set up: it closes
        // the line, empties the first-run permanent string so the next case starts without one,
        // and detaches the console.
        ClosePort();
        FirstRunPermanentInit[0] = '\0';
        unsetenv("VR_COM1");
        ConsoleAttach(nullptr);
    }

    // Everything the modem got up to a closing marker sent after the start screen.
    std::string SentBeforeMarker()
    {
        // The marker is sent after everything the start screen queued, so once it arrives
        // everything before it has been sent. The loop polls every 20 ms for up to 20 s; on
        // timeout it returns the received text with a prefix that can match no expected string.
        SendByte('#');
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            std::string got = modem.Received();
            if (!got.empty() && got.back() == '#')
                return got.substr(0, got.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "(marker never arrived) " + modem.Received();
    }

    // The questions live on the console only: the terminal screen would paint them back.
    static bool TermScreenHolds(const std::string &text)
    {
        // Each cell is a character byte followed by an attribute byte, so column col is at col * 2
        // within a row TERM_ROW_BYTES wide.
        for (int row = 0; row < TermScreen.rows; ++row) {
            std::string line;
            for (int col = 0; col < TERM_COLS; ++col)
                line += static_cast<char>(TermScreen.cells[row * TERM_ROW_BYTES + col * 2]);
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    bool ConsoleShows(const std::string &text)
    {
        // The loop covers all 25 rows the memory console was built with.
        for (int row = 0; row < 25; ++row)
            if (console.RowText(row).find(text) != std::string::npos)
                return true;
        return false;
    }
};

struct StartCase {
    const char *name;
    const char *argument;     // first command-line word, or null
    const char *permanent;    // permanent string of a first-run modem
    // The keys are queued on the console before the start screen runs, and `sent` holds the exact
    // bytes the modem should get before the marker.
    std::vector<int> keys;
    const char *sent;
};

// Makes gtest print only the case name when it reports a failing parameter.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class TerminalStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(TerminalStartTest, AsksOnTheConsoleAndLeavesNoQuestionBehind)
{
    const StartCase &c = GetParam();
    StartWorld w;
    ASSERT_TRUE(w.modem.Ok());
    // Copies the case's string into the global as if a first-run dialog had just left it.
    std::snprintf(FirstRunPermanentInit, sizeof FirstRunPermanentInit, "%s", c.permanent);
    for (int key : c.keys)
        w.console.PushKey(key);
    const char *argv[] = {"vr2os2", c.argument, nullptr};
    // argc is 2 only when there is an argument; argv stays null-terminated either way.
    CommandLine cl = ParseCommandLine(c.argument ? 2 : 1, argv);

    TerminalStart(cl);

    EXPECT_EQ(w.SentBeforeMarker(), c.sent);
    EXPECT_EQ(PeekKeyCode(), 0) << "every key was answered";
    // The questions were wiped from the console and never reached the terminal screen.
    EXPECT_FALSE(w.TermScreenHolds("ONLINE"));
    EXPECT_FALSE(w.TermScreenHolds("For your modem"));
    EXPECT_TRUE(w.TermScreenHolds("TERMINAL MODE"));
    // Paints the terminal screen onto the console, so the console checks below see what stays once
    // the questions are gone.
    TermPaint();
    EXPECT_FALSE(w.ConsoleShows("ONLINE"));
    EXPECT_FALSE(w.ConsoleShows("For your modem"));
    EXPECT_FALSE(w.ConsoleShows("Send permanent"));
    EXPECT_TRUE(w.ConsoleShows("TERMINAL MODE"));
    EXPECT_TRUE(w.ConsoleShows("for menu command screen"));
}

TEST(TerminalStartWithoutALine, NamesTheDeviceAndTheReasonAndSkipsWhatNeedsTheLine)
{
    StartWorld w;
    ScratchDir dir("vr-start-test-");
    const std::string missing = dir.Path() + "/ttyUSB9";
    // A path inside a fresh scratch directory that does not exist, so opening port 1 fails with
    // ENOENT.
    setenv("VR_COM1", missing.c_str(), 1);
    // With RTS/CTS on and an init string set, a working line would get a CTS check and
    // initialisation; their absence from the screen shows both are skipped without a line.
    Config.RtsCts = 1;
    std::snprintf(Config.ModemInit, sizeof Config.ModemInit, "%s", "ATZ^M");
    const char *argv[] = {"vr2os2", nullptr};

    TerminalStart(ParseCommandLine(1, argv));

    // Zero means no port is left open.
    EXPECT_EQ(CommPort.OpenNumber, 0);
    EXPECT_TRUE(w.TermScreenHolds(missing + ": No such file or directory"));
    EXPECT_FALSE(w.TermScreenHolds("CTS not raised"));
    EXPECT_FALSE(w.TermScreenHolds("Initializing the modem"));
    EXPECT_TRUE(w.TermScreenHolds("for menu command screen"));
}

// The cases are: N to the online question sends nothing; Y then Y sends the permanent string
// framed by carriage returns, and its trailing newline does not go out as a newline; Y then N
// sends nothing. A /S script argument skips the online question, so the single Y answers the
// permanent question. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Questions, TerminalStartTest,
    ::testing::Values(
        StartCase{"OnlineNoSkipsEverything", nullptr, "AT&F&W\n", {KeyN}, ""},
        StartCase{"PermanentYes", nullptr, "AT&F&W\n", {KeyY, KeyY}, "\r\r\rAT&F&W\r\r"},
        StartCase{"PermanentNo", nullptr, "AT&F&W\n", {KeyY, KeyN}, ""},
        StartCase{"ScriptSkipsOnlineQuestion", "/Sdial.cmd", "ATZ\n", {KeyY}, "\r\r\rATZ\r\r"}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

}  // namespace
