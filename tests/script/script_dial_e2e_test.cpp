// DialVR in a script run by the real vr2os2, in tmux, through a modem on a pty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/modem_pty.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

// On machines without the built program or tmux, the test is skipped instead of failing.
TEST(ScriptDial, DialVRConnectsThroughTheModemAndTheScriptGoesOn)
{
    if (!fs::exists(VrBinary()) || TmuxSession::Run("command -v tmux") != 0)
        GTEST_SKIP() << "needs the vr2os2 program and tmux";
    char tmpl[] = "/tmp/vrscriptdialXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    // The scripted modem answers the next dial command with this result line, so DialVR sees a
    // connection.
    modem.QueueDialResult("CONNECT 14400/ARQ");
    // DialerTotalCalls is read after DialVR returns, which shows that the dial was counted and
    // that the script went on past it.
    std::ofstream(dir + "/dial.cmd") << "call DialVR '1'\n"
                                        "say 'after dial calls=' || GetVR('DialerTotalCalls')\n";
    {
        TmuxSession tmux("VR_COM2=" + modem.SlavePath() + " exec " + VrBinary() + " /Sdial.cmd", dir);
        // If the line does not appear within 40 seconds, the failure message carries the screen
        // and everything the modem received.
        ASSERT_TRUE(tmux.WaitFor("after dial calls=1", 40000)) << tmux.Screen() << modem.Received();
    }
    // Exactly one ATDT command went out; a redial would add a second element.
    EXPECT_EQ(modem.DialCommands(), (std::vector<std::string>{"ATDT1-555-0100"}));
    fs::remove_all(dir);
}

TEST(ScriptDial, AConnectionToAnEntryWithAScriptRunsThatScriptNext)
{
    if (!fs::exists(VrBinary()) || TmuxSession::Run("command -v tmux") != 0)
        GTEST_SKIP() << "needs the vr2os2 program and tmux";
    char tmpl[] = "/tmp/vrscriptnextXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    modem.QueueDialResult("CONNECT 14400/ARQ");
    // The entry is chosen and given a script file before the dial, so the connection has a
    // follow-up script to start.
    std::ofstream(dir + "/dial.cmd") << "call SetVR 'DialerNumber', 1\n"
                                        "call SetVR 'DialerScriptFile', 'next.cmd'\n"
                                        "call DialVR '1'\n"
                                        "say 'first script ends'\n";
    std::ofstream(dir + "/next.cmd") << "say 'follow-up runs'\n";
    {
        TmuxSession tmux("VR_COM2=" + modem.SlavePath() + " exec " + VrBinary() + " /Sdial.cmd", dir);
        // The test waits for the follow-up's output and not the first script's, so the screen is
        // checked only after the hand-over has happened.
        ASSERT_TRUE(tmux.WaitFor("follow-up runs", 40000)) << tmux.Screen() << modem.Received();
        // The connection halts the dialing script; the entry's script takes over.
        EXPECT_EQ(tmux.Screen().find("first script ends"), std::string::npos) << tmux.Screen();
    }
    fs::remove_all(dir);
}
