// The real vr2os2 in tmux as a terminal on a pty line: what the far end sends is shown with
// its colours, what the user types reaches the far end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <vector>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "../support/far_end.h"
#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "../../bench/bbs_stream.h"
#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "platform/term/console_memory.h"
#include "platform/term/cp437.h"
#include "screen/console.h"
#include "screen/term_screen.h"

namespace fs = std::filesystem;

namespace {

const std::string Binary = VrBinary();


}

TEST(TerminalOverPty, TypedKeysGoOutAndTheRemoteScreenComesIn)
{
    char tmpl[] = "/tmp/vrptyXXXXXX";
    std::string dir = mkdtemp(tmpl);
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());

    // The default configuration uses COM2.
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);

    // A pty reports carrier, so the program asks before it sends the modem string.
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    // Until the status line takes over, the bottom row carries the title.
    std::string atQuestion = tmux.Screen();
    std::string title = "\u2592" + std::string(29, ' ') + "Vantorel Communications" +
                        std::string(26, ' ') + "\u2592";
    EXPECT_NE(atQuestion.find(title), std::string::npos) << atQuestion;
    tmux.Keys("y");
    ASSERT_TRUE(remote.WaitReceived("ATZ\r")) << remote.Received();
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    // Typed text reaches the far end, and its echo comes back onto the screen.
    remote.Echo(true);
    tmux.Literal("hello board");
    ASSERT_TRUE(remote.WaitReceived("hello board")) << remote.Received();
    EXPECT_TRUE(tmux.WaitFor("hello board")) << tmux.Screen();
    remote.Echo(false);

    // ANSI colour art from the board: bright red on blue, then a cursor move.
    remote.Send("\x1b[2J\x1b[1;31;44mRED ON BLUE\x1b[0m\x1b[5;10HAt row five");
    ASSERT_TRUE(tmux.WaitFor("At row five")) << tmux.Screen();
    std::string screen = tmux.Screen();
    size_t row5 = 0;
    for (int i = 0; i < 4; ++i)
        row5 = screen.find('\n', row5) + 1;
    EXPECT_EQ(screen.substr(row5, 20), "         At row five") << screen;
    std::string colours = tmux.ScreenWithColours();
    // tmux reports bright red foreground as 91 (or bold 1;31) and blue background as 44.
    bool red = colours.find("91") != std::string::npos || colours.find("1;31") != std::string::npos;
    EXPECT_TRUE(red) << colours;
    EXPECT_NE(colours.find("44"), std::string::npos) << colours;

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    fs::remove_all(dir);
}

// What the ANSI emulation makes of bytes, as the pane's text rows (trailing blanks dropped).
std::vector<std::string> EmulatedRows(const std::string &bytes)
{
    static MemoryConsole console(25);
    ConsoleAttach(&console);
    SetConfigDefaults(Config);
    TermReceiveBacklog = nullptr;
    TermFree();
    TermInit(24);
    SelectEmulation(EMULATION_ANSI);
    const EmulationOperations &ops = ActiveEmulation();
    for (unsigned char c : bytes)
        ops.ReceiveChar(c, c);
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r) {
        std::string text;
        for (int c = 0; c < TERM_COLS; ++c)
            text += char(TermScreen.cells[r * TERM_ROW_BYTES + 2 * c]);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(Cp437ToUtf8(text.c_str()));
    }
    ConsoleAttach(nullptr);
    return rows;
}

// A long burst from a board, far faster than a frame: the screen is written a frame at a time,
// and once the burst ends the pane shows exactly what the emulation made of every byte.
TEST(TerminalOverPty, AfterABurstThePaneShowsExactlyTheEmulatedScreen)
{
    char tmpl[] = "/tmp/vrptyXXXXXX";
    std::string dir = mkdtemp(tmpl);
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    const std::string burst = "\x1b[0m\x1b[2J\x1b[H" + bbs::MakeStream(400000) +
                              "\x1b[0m\r\nEND-OF-BURST\r\n";
    remote.Send(burst);
    ASSERT_TRUE(tmux.WaitFor("END-OF-BURST", 60000)) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> expected = EmulatedRows(burst);
    std::istringstream pane(tmux.Screen());
    std::string line;
    for (int r = 0; r < 24 && std::getline(pane, line); ++r)
        EXPECT_EQ(line, expected[size_t(r)]) << "row " << r + 1;

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    fs::remove_all(dir);
}

// Ctrl-C at rest is a key that sends 0x03. While the keyboard thread is busy (here in the
// command menu) the terminal raises the interrupt for it: the handler sends 0x03 and the menu,
// which would leave on any other key, stays; Ctrl-\ and Ctrl-Z remain keys all the while.
TEST(TerminalOverPty, CtrlCIsAKeyAtRestAndTheInterruptWhileBusy)
{
    ScratchDir dir("vrpty");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    tmux.Keys("C-c");
    ASSERT_TRUE(remote.WaitReceived("\x03")) << "at rest Ctrl-C is sent as a key";

    tmux.Keys("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
    tmux.Keys("C-c");
    ASSERT_TRUE(remote.WaitReceived("\x03\x03")) << "the interrupt handler sends 0x03";
    EXPECT_TRUE(tmux.WaitFor("Command Menu")) << "the menu saw no key: " << tmux.Screen();
    tmux.Keys("C-z");  // a key, not a stop: the menu leaves on it
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    EXPECT_EQ(remote.Received().find("\x03\x03\x03"), std::string::npos) << "no third ^C";
}

TEST(TerminalOverPty, ASecondCopyOnTheLineIsTurnedAwayAndALostLineGoesOffline)
{
    ScratchDir dir("vrpty");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    ConfigRecord cfg{};
    SetConfigDefaults(cfg);
    cfg.LogEnabled = 1;
    SetSlot(cfg.LogFile, "VR.LOG");
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir.Path() + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
    const std::string command = "VR_COM2=" + remote.Path() + " " + Binary;

    TmuxSession first(command, dir.Path());
    ASSERT_TRUE(first.WaitFor("Send initialization string?", 15000)) << first.Screen();
    first.Keys("n");
    ASSERT_TRUE(first.WaitFor("for menu command screen")) << first.Screen();

    // Both copies share the working and the runtime directory.
    TmuxSession second(command, dir.Path());
    ASSERT_TRUE(second.WaitFor("for menu command screen", 15000)) << second.Screen();
    std::string screen = second.Screen();
    EXPECT_NE(screen.find("COM2 (" + remote.Path() + ") is in use by another program"),
              std::string::npos) << screen;
    EXPECT_NE(screen.find("is in use by another copy: running without it"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Initializing the modem"), std::string::npos) << screen;

    // What the far end sends goes to the first copy, whole.
    remote.Send("for the first copy");
    EXPECT_TRUE(first.WaitFor("for the first copy")) << first.Screen();
    EXPECT_EQ(second.Screen().find("for the first copy"), std::string::npos);
    ExitThroughCommandMenu(second);
    ASSERT_TRUE(second.WaitFor("EXITED=0", 15000)) << second.Screen();
    EXPECT_TRUE(fs::is_socket(dir.Path() + "/vantorel/VRXFER")) << "the first copy keeps its pipe";

    // The line vanishes under the first copy: carrier lost, logged, status line offline.
    ASSERT_TRUE(first.WaitFor(":0")) << "the online timer runs\n" << first.Screen();
    remote.HangUp();
    ASSERT_TRUE(first.WaitFor(" Offline ", 10000)) << first.Screen();
    ExitThroughCommandMenu(first);
    ASSERT_TRUE(first.WaitFor("EXITED=0", 15000)) << first.Screen();
    std::ifstream log(dir.Path() + "/VR.LOG");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("| Offline : Carrier dropped"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::is_empty(dir.Path() + "/vantorel")) << "no socket or lock is left behind";
}
