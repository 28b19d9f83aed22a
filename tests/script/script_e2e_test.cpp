// REXX scripts run by Regina inside the real vr2os2, in tmux, against a remote side on a pty.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../support/far_end.h"
#include "../support/vr_program.h"
#include "config/config_record.h"
#include "script/script_learn.h"
#include "session/wiring.h"

namespace fs = std::filesystem;

namespace {

// The last colour sequence before text on a captured screen.
std::string ColourBefore(const std::string &screen, const std::string &text)
{
    const size_t at = screen.find(text);
    if (at == std::string::npos)
        return "(missing)";
    const size_t esc = screen.rfind("\x1b[", at);
    if (esc == std::string::npos)
        return "";
    return screen.substr(esc, screen.find('m', esc) - esc);
}

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vrscriptXXXXXX";
        dir_ = mkdtemp(tmpl);
        ASSERT_FALSE(remote_.Path().empty());
    }
    void TearDown() override
    {
        tmux_.reset();
        fs::remove_all(dir_);
    }

    void Write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir_ + "/" + name) << text;
    }

    // The program started with "/S" naming the script; extra goes before the command.
    void Start(const std::string &script, const std::string &extra = "")
    {
        tmux_ = std::make_unique<TmuxSession>(extra + "VR_COM2=" + remote_.Path() + " exec " +
                                                  VrBinary() + " /S" + script,
                                              dir_);
    }

    // The status line is back once the script has ended.
    bool WaitScriptEnd(int ms = 15000)
    {
        for (int waited = 0; waited < ms; waited += 100) {
            const std::string screen = tmux_->Screen();
            if (screen.find("REXX script is currently running") == std::string::npos &&
                screen.find("COM2") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string dir_;
    FarEnd remote_;
    std::unique_ptr<TmuxSession> tmux_;
};

}

TEST_F(ScriptRun, SayShowsTextSendGoesOutAndFindSeesTheRemoteOrTimesOut)
{
    Write("talk.cmd",
          "say 'Hello from REXX'\n"
          "call SendVR 'HELLO^M'\n"
          "call SendVR 'ATZ^M'\n"
          "r = FindVR('OK', 'ERROR')\n"
          "call DelayVR 300\n"  /* the receive thread finishes showing the line it matched */
          "say 'found' r\n"
          "call SetVR 'TimeOut', 1\n"
          "r = FindVR('NEVER SENT')\n"
          "say 'then' r\n"
          "call SendVR 'two carets ^^M'\n"
          "call SetVR 'TimeOut', 60\n");
    Start("talk.cmd");
    ASSERT_TRUE(tmux_->WaitFor("Hello from REXX", 15000)) << tmux_->Screen();
    ASSERT_TRUE(remote_.WaitReceived("HELLO\rATZ\r")) << remote_.Received();
    remote_.Send("modem says OK\r\n");
    ASSERT_TRUE(tmux_->WaitFor("found OK")) << tmux_->Screen() << remote_.Received();
    ASSERT_TRUE(tmux_->WaitFor("then TIMEOUT")) << tmux_->Screen();
    // Two carets reach the sender as one, which then makes ^M a CR.
    EXPECT_TRUE(remote_.WaitReceived("two carets \r")) << remote_.Received();
    EXPECT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    // SAY text is shown in the message colours, not in those of received text.
    const std::string colours = tmux_->ScreenWithColours();
    EXPECT_NE(ColourBefore(colours, "Hello from REXX"), ColourBefore(colours, "modem says OK")) << colours;
}

TEST_F(ScriptRun, SetAndGetVariablesOfEveryKindWithMixedCaseAndRefusals)
{
    // Each row: name, value given to SetVR, what GetVR must return afterwards.
    struct Row {
        const char *name, *value, *expected;
    };
    const Row rows[] = {
        {"Pacing", "40", "40"},                 // number
        {"connecttimeout", "45x", "45"},        // leading-digit conversion
        {"DLDIR", "/tmp/down", "/tmp/down"},    // string
        {"Doorway", "On", "1"},                 // flag
        {"doorway", "no", "0"},
        {"ECHO", "ON", "0"},                    // a number: "ON" counts as 0
        {"echoback", "TRUE", "1"},
        {"TimeOut", "33", "33"},
        {"EMULATION", "7", "1"},                // refused: stays ANSI
        {"DialerNumber", "201", "1"},           // refused: stays at the first entry
        {"DialerNumber", "3", "3"},
        {"DialerName", "Test Board", "Test Board"},  // dialer entry
        {"DIALERPARITY", "even", "Even"},
        {"dialerparity", "x", "Even"},          // other letters change nothing
        {"DialerDuplex", "half", "Half"},
        {"NoSuchVariable", "1", ""},
    };
    std::string script;
    int n = 0;
    for (const Row &r : rows) {
        script += "call SetVR '" + std::string(r.name) + "', '" + r.value + "'\n";
        script += "say 'row" + std::to_string(n++) + "=[' || GetVR('" + r.name + "') || ']'\n";
    }
    Write("vars.cmd", script);
    Start("vars.cmd");
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    const std::string screen = tmux_->Screen();
    n = 0;
    for (const Row &r : rows) {
        const std::string want = "row" + std::to_string(n++) + "=[" + r.expected + "]";
        EXPECT_NE(screen.find(want), std::string::npos) << r.name << " " << r.value << "\n" << screen;
    }
    EXPECT_NE(screen.find("SetVR: EMULATION must be 0 to 3"), std::string::npos) << screen;
    EXPECT_NE(screen.find("SetVR: DIALERNUMBER must be 1 to 200"), std::string::npos) << screen;
}

// Keys and strings from the remote side, echoed back; a string that never ends times out.
TEST_F(ScriptRun, KeysAndStringsFromTheRemoteSide)
{
    Write("keys.cmd",
          "call SetVR 'EchoBack', 'on'\n"
          "say 'ready for keys'\n"
          "k = GetKeyRemoteVR()\n"
          "s = GetStrRemoteVR('', 10)\n"
          "say 'key=[' || k || '] str=[' || s || ']'\n"
          "call SetVR 'TimeOut', 1\n"
          "t = GetStrRemoteVR('')\n"
          "say 'late=[' || t || ']'\n"
          "call SetVR 'TimeOut', 60\n"
          "call SetVR 'EchoBack', 'off'\n");
    Start("keys.cmd");
    ASSERT_TRUE(tmux_->WaitFor("ready for keys", 15000)) << tmux_->Screen();
    remote_.Send("xab\bc\r");
    ASSERT_TRUE(tmux_->WaitFor("key=[x] str=[ac]")) << tmux_->Screen();
    EXPECT_TRUE(tmux_->WaitFor("late=[TIMEOUT]")) << tmux_->Screen();
    // Every key went back, and the backspace was rubbed out on the remote side as well.
    EXPECT_TRUE(remote_.WaitReceived("xab\b \bc\r")) << remote_.Received();
}

// A string from either side with no room ends on Escape typed here; an ESC the remote side sends
// is only a character.
TEST_F(ScriptRun, EscapeTypedEndsAStringFromEitherSide)
{
    Write("esc.cmd",
          "say 'ready for escape'\n"
          "s = GetStrVR('', -1)\n"
          "say '.. ended=[' || s || ']'\n");  // the ESC shown may take the first dot
    Start("esc.cmd");
    ASSERT_TRUE(tmux_->WaitFor("ready for escape", 15000)) << tmux_->Screen();
    remote_.Send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux_->Screen().find("ended=["), std::string::npos) << tmux_->Screen();
    tmux_->Keys("Escape");
    EXPECT_TRUE(tmux_->WaitFor("ended=[]")) << tmux_->Screen();
}

// A command clause runs through the shell in a cleared screen; the terminal screen comes back.
TEST_F(ScriptRun, ACommandClauseRunsThroughTheShellAndTheScreenComesBack)
{
    Write("command.cmd", "say 'before the command'\n'touch made_by_command'\nsay 'after the command'\n");
    Start("command.cmd");
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    const std::string screen = tmux_->Screen();
    EXPECT_TRUE(fs::exists(dir_ + "/made_by_command"));
    EXPECT_NE(screen.find("before the command"), std::string::npos) << screen;
    EXPECT_NE(screen.find("after the command"), std::string::npos) << screen;
}

TEST_F(ScriptRun, WrongArgumentCountIsError40)
{
    Write("count.cmd", "say 'before'\nx = FindVR('a','b','c','d','e','f','g','h','i','j','k')\nsay 'not reached'\n");
    Start("count.cmd");
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    const std::string screen = tmux_->Screen();
    EXPECT_NE(screen.find("Error 40 running"), std::string::npos) << screen;
    EXPECT_NE(screen.find("line 2"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("not reached"), std::string::npos) << screen;
}

TEST_F(ScriptRun, AnUnknownFunctionIsAnErrorAndRunsNoProgramOfThatName)
{
    // A program of the misspelt name on the PATH must not run (REXX looks it up in upper case).
    Write("VRNOSUCHFN", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    fs::permissions(dir_ + "/VRNOSUCHFN", fs::perms::owner_all);
    // Also where commands go to the shell: a function call is never a command.
    Write("typo.cmd", "say 'before'\naddress system\nx = vrnosuchfn()\nsay 'not reached'\n");
    Start("typo.cmd", "PATH=" + dir_ + ":$PATH ");
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    const std::string screen = tmux_->Screen();
    EXPECT_NE(screen.find("Error 43"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("not reached"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(dir_ + "/ran")) << screen;
}

TEST_F(ScriptRun, AMissingScriptIsReportedAndTheTerminalWorks)
{
    Start("absent.cmd");
    ASSERT_TRUE(tmux_->WaitFor("absent.cmd\" was not found", 15000)) << tmux_->Screen();
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    tmux_->Literal("still typing");
    EXPECT_TRUE(remote_.WaitReceived("still typing")) << remote_.Received();
}

TEST_F(ScriptRun, AnInterruptHaltsALoopingScriptAndTheTerminalWorksAfterwards)
{
    Write("loop.cmd", "say 'looping now'\ndo forever\nend\n");
    Start("loop.cmd");
    ASSERT_TRUE(tmux_->WaitFor("looping now", 15000)) << tmux_->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int pid = tmux_->PanePid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGINT);
    ASSERT_TRUE(tmux_->WaitFor("Program interrupted")) << tmux_->Screen();
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    // The halt sent nothing to the line; typing reaches the remote side again.
    EXPECT_EQ(remote_.Received().find('\x03'), std::string::npos);
    tmux_->Literal("after halt");
    EXPECT_TRUE(remote_.WaitReceived("after halt")) << remote_.Received();
    // Without a script the interrupt is Ctrl-C for the remote side.
    kill(pid, SIGINT);
    EXPECT_TRUE(remote_.WaitReceived("\x03")) << remote_.Received();
}

TEST_F(ScriptRun, TheCtrlCKeyHaltsALoopingScript)
{
    Write("loop.cmd", "say 'looping now'\ndo forever\nend\n");
    Start("loop.cmd");
    ASSERT_TRUE(tmux_->WaitFor("looping now", 15000)) << tmux_->Screen();
    // The status row names the key that halts here.
    ASSERT_TRUE(tmux_->WaitFor("REXX script is currently running ▒ Press CTRL-C to halt ▒")) << tmux_->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux_->Keys("C-c");
    ASSERT_TRUE(tmux_->WaitFor("Program interrupted")) << tmux_->Screen();
    ASSERT_TRUE(WaitScriptEnd()) << tmux_->Screen();
    EXPECT_EQ(remote_.Received().find('\x03'), std::string::npos);
    tmux_->Literal("keys again");
    EXPECT_TRUE(remote_.WaitReceived("keys again")) << remote_.Received();
}

TEST_F(ScriptRun, AHaltEndsAWaitingFind)
{
    Write("wait.cmd", "say 'waiting now'\nr = FindVR('NEVER SENT')\nsay 'not reached' r\n");
    Start("wait.cmd");
    ASSERT_TRUE(tmux_->WaitFor("waiting now", 15000)) << tmux_->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(tmux_->PanePid(), SIGINT);
    ASSERT_TRUE(WaitScriptEnd(5000)) << tmux_->Screen();
    EXPECT_EQ(tmux_->Screen().find("not reached"), std::string::npos) << tmux_->Screen();
}

// A learned login replays against the same remote: each prompt is awaited and answered.
TEST_F(ScriptRun, ALearnedSessionReplays)
{
    // Recorded through the learner's hooks as the keyboard and receive threads feed them.
    ResetProgramState();
    ASSERT_EQ(LearnStart((dir_ + "/learned.cmd").c_str()), 0);
    for (unsigned char c : std::string("Welcome\r\nName? "))
        LearnReceived(c);
    for (unsigned char c : std::string("joe\r"))
        LearnKey(c);
    for (unsigned char c : std::string("Password: "))
        LearnReceived(c);
    for (unsigned char c : std::string("secret\r"))
        LearnKey(c);
    LearnStop();

    Start("learned.cmd");
    // Text that arrives before the script waits for it is shown, not found: send the prompt
    // once the script runs.
    ASSERT_TRUE(tmux_->WaitFor("REXX script is currently running", 15000)) << tmux_->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    remote_.Send("Welcome\r\nName? ");
    ASSERT_TRUE(remote_.WaitReceived("joe\r")) << remote_.Received() << tmux_->Screen() << TmuxSession::Output("cat " + dir_ + "/learned.cmd");
    // Nothing is answered before its prompt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(remote_.Received().find("secret"), std::string::npos);
    remote_.Send("Password: ");
    ASSERT_TRUE(remote_.WaitReceived("joe\rsecret\r")) << remote_.Received();
    EXPECT_TRUE(WaitScriptEnd()) << tmux_->Screen();
}

// A script sends files with the ZMODEM row to lrzsz's rz at the far end of the line.
TEST(ScriptTransfer, SendFilesDeliversToRz)
{
    char tmpl[] = "/tmp/vrscriptxferXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    fs::create_directory(dir + "/remote");
    std::string data;
    for (int i = 0; i < 60000; ++i)
        data += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    std::ofstream(dir + "/first.dat", std::ios::binary) << data;
    std::ofstream(dir + "/second.txt") << "second file\n";
    std::ofstream(dir + "/send.cmd") << "call SendFilesVR 'z', 'first.dat second.txt'\n"
                                        "say 'transfer done'\n";
    // socat gives the program a pty and rz the other side through a socket, so rz's flush of
    // its input on exit cannot eat what it sent last.
    const std::string line = dir + "/line" + std::to_string(getpid());
    TmuxSession::Run("cd '" + dir + "/remote' && (socat pty,raw,echo=0,link=" + line +
                     " EXEC:'rz -y' & echo $! > ../socat.pid)");
    for (int i = 0; i < 100 && !fs::exists(line); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(line));
    {
        TmuxSession tmux("VR_COM2=" + line + " exec " + VrBinary() + " /Ssend.cmd", dir);
        EXPECT_TRUE(tmux.WaitFor("transfer done", 60000)) << tmux.Screen();
    }
    std::ifstream pidFile(dir + "/socat.pid");
    int socatPid = 0;
    pidFile >> socatPid;
    for (int i = 0; i < 100 && fs::exists(line); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (socatPid > 0)
        kill(socatPid, SIGTERM);
    std::ifstream got(dir + "/remote/first.dat", std::ios::binary);
    const std::string received((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
    EXPECT_TRUE(fs::exists(dir + "/remote/second.txt"));
    fs::remove_all(dir);
}
