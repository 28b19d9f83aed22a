// The real vr2os2 in tmux dials the phone book's sample entry through a scripted modem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../support/modem_pty.h"
#include "../support/vr_program.h"
#include "dialer/phone_entry.h"

namespace fs = std::filesystem;

TEST(DialerEndToEnd, PhoneBookDialsAndConnects)
{
    if (!fs::exists(VrBinary()) || TmuxSession::Run("command -v tmux") != 0)
        GTEST_SKIP() << "needs the vr2os2 program and tmux";
    char tmpl[] = "/tmp/vrdialXXXXXX";
    std::string dir = mkdtemp(tmpl);
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    modem.QueueDialResult("BUSY");
    modem.QueueDialResult("CONNECT 14400/ARQ");
    {
        // The default configuration uses COM2.
        TmuxSession tmux("VR_COM2=" + modem.SlavePath() + " " + VrBinary(), dir);
        ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
        tmux.Keys("y");
        ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

        // "Phone book" is the first item of the command menu.
        tmux.Keys("'C-\\'");
        ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Sample entry - edit me")) << tmux.Screen();
        EXPECT_TRUE(tmux.WaitFor("[Vantorel]")) << tmux.Screen();

        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Pausing...")) << tmux.Screen();
        EXPECT_NE(tmux.Screen().find("Sample entry - edit me was busy"), std::string::npos)
            << tmux.Screen();
        ASSERT_TRUE(modem.WaitForDials(2, 20000)) << modem.Received();
        // After the connection the screen closes and the terminal shows the entry's emulation.
        ASSERT_TRUE(tmux.WaitFor("VT-100", 20000)) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find("Commands"), std::string::npos) << tmux.Screen();

        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    }
    EXPECT_EQ(modem.DialCommands(), (std::vector<std::string>{"ATDT1-555-0100", "ATDT1-555-0100"}));

    // The call is on record in the book saved at exit.
    std::ifstream in(dir + "/VRFON", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(image.size(), 43920u);
    PhoneEntry first{};
    DecodePhoneEntry(first, image.data() + 320);
    EXPECT_EQ(first.TotalCalls, 1);
    EXPECT_EQ(std::string(first.LastCall).size(), 8u);
    fs::remove_all(dir);
}
