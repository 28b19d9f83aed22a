// The README's first command as a newcomer runs it: scripts/demo.sh starts vrmodem and vr2os2
// in a demo directory, the phone book dials the demo board, and quitting ends the modem.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

const std::string SourceDir = std::string(VR_TEST_SOURCE_DIR) + "/..";

// The demo as the README starts it, from a scratch directory and this build; the first-run
// questions are left on, as a newcomer has them.
std::string DemoCommand(const std::string &demoDir)
{
    return "env -u VR_NO_FIRST_RUN VR_BUILD_DIR='" + std::string(VR_BINARY_DIR) + "' bash '" +
           SourceDir + "/scripts/demo.sh' '" + demoDir + "'";
}

// The vrmodem processes (the modem and the board it starts) working in or for `dir`.
std::vector<pid_t> ModemProcesses(const std::string &dir)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const fs::directory_entry &proc : fs::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends while it is read fails the read (ESRCH): it is not there.
        std::string cmdline;
        try {
            std::ifstream in(proc.path() / "cmdline", std::ios::binary);
            cmdline.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::exception &) {
            continue;
        }
        const std::string program = cmdline.substr(0, cmdline.find('\0'));
        if (fs::path(program).filename() != "vrmodem")
            continue;
        std::error_code cwdError;
        const std::string cwd = fs::read_symlink(proc.path() / "cwd", cwdError).string();
        if (cmdline.find(dir) != std::string::npos || cwd.rfind(dir, 0) == 0)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

template <class Cond>
bool Within(int ms, Cond cond)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

// Whatever a failed test left of the modems it started goes with it.
struct ModemReaper {
    std::string dir;
    ~ModemReaper()
    {
        for (pid_t pid : ModemProcesses(dir))
            kill(pid, SIGKILL);
    }
};

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for a file to arrive whole: as long as the original and with its bytes.
bool Arrives(const std::string &path, const std::string &original)
{
    return Within(60000, [&] {
        std::error_code ec;
        return fs::file_size(path, ec) == original.size() && ReadAll(path) == original;
    });
}

// A new demo directory has no macro file: the start asks for the key set, and Enter keeps
// the one offered. Then the phone book opens.
void PastTheKeySetQuestion(TmuxSession &tmux)
{
    ASSERT_TRUE(tmux.WaitFor("Choose the key set you wish to emulate:", 20000)) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("555-0100", 20000)) << tmux.Screen();
}

// From the phone book at start to the board's file area, logged in as the guest.
void DialAndOpenTheFileArea(TmuxSession &tmux)
{
    PastTheKeySetQuestion(tmux);
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("User name:", 20000)) << tmux.Screen();
    tmux.Literal("guest");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Password:")) << tmux.Screen();
    tmux.Literal("demo");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Logged in as guest")) << tmux.Screen();
    tmux.Keys("f");
    ASSERT_TRUE(tmux.WaitFor("File Area")) << tmux.Screen();
}

// Asks the board's file area to send a file with the protocol's key.
void AskForDownload(TmuxSession &tmux, const std::string &name, const std::string &protocolKey)
{
    tmux.Keys("d");
    ASSERT_TRUE(tmux.WaitFor("File number or name:")) << tmux.Screen();
    tmux.Literal(name);
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("[X]MODEM?")) << tmux.Screen();
    tmux.Keys(protocolKey);
}

bool CanRun() { return TmuxSession::Run("command -v tmux") == 0; }

}  // namespace

TEST(DemoSession, TheReadmeCommandReachesTheDemoBoardAndQuittingEndsTheModem)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ASSERT_FALSE(scratch.Path().empty());
    ModemReaper reaper{scratch.Path()};
    const std::string demo = scratch.Path() + "/demo";
    const std::string socket = scratch.Path() + "/vantorel/VRMODEM";
    {
        TmuxSession tmux(DemoCommand(demo), scratch.Path());
        // One question, the key set; then the terminal opens on its phone book, the demo
        // board first.
        PastTheKeySetQuestion(tmux);
        std::string screen = tmux.Screen();
        EXPECT_NE(screen.find("1   Vantorel Demo Board"), std::string::npos) << screen;
        EXPECT_FALSE(ModemProcesses(scratch.Path()).empty()) << "the demo's vrmodem runs";
        EXPECT_TRUE(fs::is_socket(socket));
        // Left with Esc, the phone book comes back with Alt-D, as the README says.
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.WaitFor("Press Alt-Z for menu command screen")) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find("555-0100"), std::string::npos) << tmux.Screen();
        tmux.Keys("M-d");
        ASSERT_TRUE(tmux.WaitFor("555-0100")) << tmux.Screen();

        tmux.Keys("Enter");
        // The whole welcome screen, down to the login prompt at its end.
        ASSERT_TRUE(tmux.WaitFor("User name:", 20000)) << tmux.Screen();
        screen = tmux.Screen();
        for (const char *text : {"Vantorel Demo Board", "Welcome, caller!", "Log in as guest"})
            EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
        EXPECT_EQ(screen.find("Commands"), std::string::npos) << "the phone book closed";
        // Carrier on the pipe is the modem's call: the online timer runs.
        EXPECT_TRUE(tmux.WaitFor("PIPE 38400 N81")) << tmux.Screen();
        EXPECT_TRUE(tmux.WaitFor("  0:00:0")) << tmux.Screen();

        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
        EXPECT_TRUE(Within(5000, [&] { return ModemProcesses(scratch.Path()).empty(); }))
            << "vrmodem outlived the vr2os2 it was started for";
        EXPECT_FALSE(fs::exists(socket)) << "the modem's socket is left behind";
        EXPECT_FALSE(fs::exists(socket + ".lines"));
    }
    EXPECT_TRUE(fs::exists(demo + "/VR.CFG"));
    EXPECT_TRUE(fs::is_directory(demo + "/downloads"));
}

TEST(DemoSession, ASecondDemoOnTheSamePipeSaysSoAndLeavesTheFirstRunning)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ASSERT_FALSE(scratch.Path().empty());
    ModemReaper reaper{scratch.Path()};
    TmuxSession first(DemoCommand(scratch.Path() + "/one"), scratch.Path());
    PastTheKeySetQuestion(first);

    TmuxSession second(DemoCommand(scratch.Path() + "/two"), scratch.Path());
    ASSERT_TRUE(second.WaitFor("EXITED=1", 20000)) << second.Screen();
    EXPECT_TRUE(second.WaitFor("another vrmodem already serves")) << second.Screen();

    first.Keys("Enter");
    EXPECT_TRUE(first.WaitFor("User name:", 20000)) << "the first demo still dials\n" << first.Screen();
    ExitThroughCommandMenu(first);
    EXPECT_TRUE(first.WaitFor("EXITED=0", 15000)) << first.Screen();
    EXPECT_TRUE(Within(5000, [&] { return ModemProcesses(scratch.Path()).empty(); }));
}

// A newcomer's download: dial the board, log in, pick a file. The board starts ZMODEM and
// vr2os2 receives it by itself into the demo's download folder; a YMODEM download is then
// received through the receive menu. Both arrive byte for byte as the board has them.
TEST(DemoSession, DownloadsFromTheDemoBoardArriveWhole)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ASSERT_FALSE(scratch.Path().empty());
    ModemReaper reaper{scratch.Path()};
    const std::string demo = scratch.Path() + "/demo";
    TmuxSession tmux(DemoCommand(demo), scratch.Path());
    DialAndOpenTheFileArea(tmux);
    const std::string boardFiles = demo + "/board/files/";
    ASSERT_TRUE(fs::is_directory(boardFiles));

    // ZMODEM (the board's default): the sender's start sets off the automatic download.
    AskForDownload(tmux, "allbytes.bin", "Enter");
    const std::string binary = ReadAll(boardFiles + "allbytes.bin");
    ASSERT_GT(binary.size(), 100000u);
    EXPECT_TRUE(Arrives(demo + "/downloads/allbytes.bin", binary)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Download complete.", 20000)) << "the board's word survives the "
                                                              "end of the transfer\n" << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitGone("Press any key.")) << "the board goes on\n" << tmux.Screen();

    // YMODEM through the receive menu (PgDn), the protocol picked by its hot key.
    AskForDownload(tmux, "welcome.txt", "y");
    ASSERT_TRUE(tmux.WaitFor("Start your YMODEM download")) << tmux.Screen();
    tmux.Keys("NPage");
    ASSERT_TRUE(tmux.WaitFor("Receive File")) << tmux.Screen();
    tmux.Keys("y");
    const std::string text = ReadAll(boardFiles + "welcome.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(Arrives(demo + "/downloads/welcome.txt", text)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Download complete.", 20000)) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitGone("Press any key.")) << tmux.Screen();

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

// An upload: the board waits for ZMODEM, the send menu (PgUp) sends a file of the demo
// directory, and it lands whole in the board's uploads folder.
TEST(DemoSession, AnUploadToTheDemoBoardArrivesWhole)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ASSERT_FALSE(scratch.Path().empty());
    ModemReaper reaper{scratch.Path()};
    const std::string demo = scratch.Path() + "/demo";
    TmuxSession tmux(DemoCommand(demo), scratch.Path());
    DialAndOpenTheFileArea(tmux);
    std::string upload;
    for (int i = 0; i < 20000; ++i)
        upload += static_cast<char>((i * 7 + i / 256) & 0xFF);
    {
        std::ofstream out(demo + "/UPLOAD.BIN", std::ios::binary);
        out << upload;
    }

    tmux.Keys("u");
    ASSERT_TRUE(tmux.WaitFor("[X]MODEM?")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Start your ZMODEM upload")) << tmux.Screen();
    tmux.Keys("PPage");
    ASSERT_TRUE(tmux.WaitFor("Send Files")) << tmux.Screen();
    tmux.Keys("z");
    ASSERT_TRUE(tmux.WaitFor("Type filename and path below")) << tmux.Screen();
    tmux.Literal("UPLOAD.BIN");
    tmux.Keys("Enter");
    tmux.Keys("Enter");
    EXPECT_TRUE(Arrives(demo + "/board/uploads/UPLOAD.BIN", upload)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Upload complete.", 20000)) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitGone("Press any key.")) << tmux.Screen();

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

namespace {

// The demo at terminal mode, its phone book left.
void StartAtTerminalMode(TmuxSession &tmux)
{
    PastTheKeySetQuestion(tmux);
    ASSERT_TRUE(tmux.WaitFor("555-0100", 20000)) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
}

void Type(TmuxSession &tmux, const std::string &line)
{
    tmux.Literal(line);
    tmux.Keys("Enter");
}

}  // namespace

// Ctrl-C while the program has the ZMODEM send dialog open, and inside a shell of Alt-F4, is
// theirs: the demo's modem is in a process group of its own and stays, the next dial reaches
// the board, and the demo ends with vr2os2's own status.
TEST(DemoSession, CtrlCInTheProgramLeavesTheDemosModemAlone)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ModemReaper reaper{scratch.Path()};
    TmuxSession tmux(DemoCommand(scratch.Path() + "/demo"), scratch.Path());
    StartAtTerminalMode(tmux);
    const std::vector<pid_t> modems = ModemProcesses(scratch.Path());
    ASSERT_FALSE(modems.empty());

    tmux.Keys("PPage");
    ASSERT_TRUE(tmux.WaitFor("Send Files")) << tmux.Screen();
    tmux.Keys("z");
    ASSERT_TRUE(tmux.WaitFor("Type filename and path below")) << tmux.Screen();
    tmux.Keys("C-c");
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("Type filename and path below")) << tmux.Screen();

    tmux.Keys("M-F4");
    ASSERT_TRUE(tmux.WaitFor("then press <ENTER>")) << tmux.Screen();
    Type(tmux, "sleep 60");
    tmux.Keys("C-c");
    Type(tmux, "echo shell-still-here");
    ASSERT_TRUE(tmux.WaitFor("shell-still-here\n")) << tmux.Screen();
    Type(tmux, "exit");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();

    EXPECT_EQ(ModemProcesses(scratch.Path()), modems) << "the modem went on Ctrl-C";
    Type(tmux, "ATDT555-0100");
    EXPECT_TRUE(tmux.WaitFor("User name:", 20000)) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

// After HANG-UP (Alt-H) on the pipe, the modem behind it answers at once, as a real one does
// after ATH: AT commands get their answers and the board can be dialled again.
TEST(DemoSession, AfterAHangUpTheModemAnswersAndDialsAgain)
{
    if (!CanRun())
        GTEST_SKIP() << "no tmux";
    ScratchDir scratch("vrdemo");
    ModemReaper reaper{scratch.Path()};
    TmuxSession tmux(DemoCommand(scratch.Path() + "/demo"), scratch.Path());
    StartAtTerminalMode(tmux);
    Type(tmux, "ATDT 555-0100");
    ASSERT_TRUE(tmux.WaitFor("User name:", 20000)) << tmux.Screen();
    tmux.Keys("M-h");
    ASSERT_TRUE(tmux.WaitFor("Disconnecting pipe...")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitGone("Disconnecting pipe...")) << tmux.Screen();
    Type(tmux, "ATI3");
    EXPECT_TRUE(tmux.WaitFor("Hayes-compatible modem on the network")) << tmux.Screen();
    // The board's welcome clears the screen: what comes now is the second call's.
    Type(tmux, "ATDT 555-0100");
    ASSERT_TRUE(tmux.WaitGone("Hayes-compatible modem on the network", 20000)) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor("User name:", 20000)) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}
