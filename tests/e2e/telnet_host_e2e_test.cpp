// A real Linux host reached the way a user reaches one: the real vr2os2 in tmux dials a
// telnetd on loopback through vrmodem from its phone book, in VT-100 and in ANSI emulation.
// vi, less, top and htop run on the host, and every screen is compared with the same session
// run in tmux itself under the TERM the host chose from our terminal type.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/telnetd_host.h"
#include "../support/vr_program.h"
#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "dialer/phone_book.h"

namespace {

using Screen = std::vector<std::string>;

// The screen once it has held still for a while.
Screen Settled(TmuxSession &tmux)
{
    std::string now = tmux.Screen();
    for (int still = 0, waited = 0; still < 6 && waited < 20000; waited += 50) {
        usleep(50000);
        std::string next = tmux.Screen();
        still = next == now ? still + 1 : 0;
        now = next;
    }
    return TerminalLines(now);
}

std::string Show(const Screen &s)
{
    std::string out;
    for (const std::string &line : s)
        out += "|" + line + "\n";
    return out;
}

// One step of the session: keys to type (tmux send-keys words, or text after "="), and text
// that shows when the step's screen is drawn.
struct Step {
    const char *name;
    std::vector<std::string> keys;
    const char *shows;
    bool compare = true;  // false for screens whose figures change from run to run
};

// vi on a 40-line file: scrolling, insert and delete of lines and characters, then saved.
const std::vector<Step> ViSteps = {
    {"vi opens the file", {"=vi -i NONE f.txt", "Enter"}, "\"f.txt\""},
    {"open a line above line 3", {"=3GOinserted above three", "Escape"}, "inserted above three"},
    {"delete line 6", {"=6Gdd"}, "line 07"},
    {"delete two characters", {"=1G0xx"}, "ne 01"},
    {"insert characters", {"=iABC", "Escape"}, "ABCne 01"},
    {"go to the end", {"=G"}, "line 40"},
    {"back to the top", {"=1G"}, "ABCne 01"},
    {"delete five lines", {"=10G5dd"}, "line 16"},
    {"put them back", {"=P"}, "line 11"},
    {"join two lines", {"=2GJ"}, "line 02 the quick brown fox inserted"},
    {"save and quit", {"=:wq", "Enter"}, "written", false},
};

const std::vector<Step> LessSteps = {
    {"less first page", {"=clear; less f.txt", "Enter"}, "line 23"},
    {"less next page", {"Space"}, "line 40"},
};

std::string FileText()
{
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "line %02d the quick brown fox\n", i);
        text += line;
    }
    return text;
}

// vi's result of ViSteps on FileText.
std::string EditedText()
{
    std::string text = FileText();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    lines.insert(lines.begin() + 2, "inserted above three");
    lines.erase(lines.begin() + 5);
    lines[0] = "ABC" + lines[0].substr(2);
    lines[1] += " " + lines[2];
    lines.erase(lines.begin() + 2);
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

void Type(TmuxSession &tmux, const std::vector<std::string> &keys)
{
    for (const std::string &k : keys) {
        if (k[0] == '=')
            tmux.Literal(k.substr(1));
        else
            tmux.Keys(k);
    }
}

// Waits for the shell's prompt after a program: types an echo whose answer differs from the
// line typed, again while it does not show (a program that flushes its input on exit takes
// what was typed before it ended).
void BackAtShell(TmuxSession &tmux)
{
    static int n = 0;
    ++n;
    const std::string answer = "SHELL" + std::to_string(n + 1);
    for (int tries = 0; tries < 4; ++tries) {
        tmux.Literal("echo SHELL$((" + std::to_string(n) + "+1))");
        tmux.Keys("Enter");
        if (tmux.WaitFor(answer, 5000))
            return;
    }
    ADD_FAILURE() << "the shell did not come back\n" << tmux.Screen();
}

// Runs steps in a pane whose shell is at its prompt; the screen of each step.
std::vector<Screen> RunSteps(TmuxSession &tmux, const std::vector<Step> &steps)
{
    std::vector<Screen> screens;
    for (const Step &step : steps) {
        Type(tmux, step.keys);
        EXPECT_TRUE(tmux.WaitFor(step.shows, 20000)) << step.name << "\n" << tmux.Screen();
        screens.push_back(Settled(tmux));
    }
    return screens;
}

// top and htop show figures that differ between two runs: their layout is compared, the row
// each fixed heading stands on.
int RowOf(const Screen &s, const std::string &text)
{
    for (size_t r = 0; r < s.size(); ++r)
        if (s[r].find(text) != std::string::npos)
            return int(r);
    return -1;
}

// The rows of the fixed headings and the text of the column heading and key bar, which do not
// change from run to run.
struct Layout {
    int topLine = -1, tasks = -1, heading = -1, keyBar = -1;
    std::string headingText, keyBarText;
    bool operator==(const Layout &) const = default;
};

std::string Show(const Layout &l)
{
    return "rows " + std::to_string(l.topLine) + "/" + std::to_string(l.tasks) + "/" + std::to_string(l.heading) +
           "/" + std::to_string(l.keyBar) + " heading [" + l.headingText + "] keys [" + l.keyBarText + "]";
}

// Starts program, waits for its heading, reads the layout and quits with q.
Layout ProgramLayout(TmuxSession &tmux, const std::string &program)
{
    tmux.Literal("clear; " + program);
    tmux.Keys("Enter");
    EXPECT_TRUE(tmux.WaitFor("PID", 20000)) << program << "\n" << tmux.Screen();
    usleep(500000);
    Screen s = TerminalLines(tmux.Screen());
    Layout l{RowOf(s, "top - "), RowOf(s, "Tasks:"), RowOf(s, "PID"), RowOf(s, "F10Quit"), "", ""};
    if (l.heading >= 0)
        l.headingText = s[size_t(l.heading)];
    if (l.keyBar >= 0)
        l.keyBarText = s[size_t(l.keyBar)];
    tmux.Literal("q");
    BackAtShell(tmux);
    EXPECT_GE(l.heading, 0) << program << " drew no heading:\n" << Show(s);
    return l;
}

struct Session {
    std::vector<Screen> vi, less;
    Layout top, htop;
    std::string edited;
};

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HaveHtop() { return access("/usr/bin/htop", X_OK) == 0; }

// The shell the host runs in place of a login: a known directory, prompt and locale.
std::string WriteShell(const std::string &dir)
{
    std::string path = dir + "/host_shell.sh";
    std::ofstream(path) << "#!/bin/sh\n"
                           "cd '" << dir << "' || exit 1\n"
                           "HOME='" << dir << "' PS1='$ ' LC_ALL=C LANG=C\n"
                           "export HOME PS1 LC_ALL LANG\n"
                           "unset LESS LESSOPEN MANPAGER\n"
                           "echo \"host TERM=$TERM\"\n"
                           "exec /bin/sh\n";
    chmod(path.c_str(), 0755);
    return path;
}

Session RunSession(TmuxSession &tmux, const std::string &dir)
{
    Session s;
    std::ofstream(dir + "/f.txt") << FileText();
    s.vi = RunSteps(tmux, ViSteps);
    BackAtShell(tmux);
    s.edited = ReadFile(dir + "/f.txt");
    s.less = RunSteps(tmux, LessSteps);
    tmux.Literal("q");
    BackAtShell(tmux);
    s.top = ProgramLayout(tmux, "top");
    if (HaveHtop())
        s.htop = ProgramLayout(tmux, "htop");
    return s;
}

class TelnetHost : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (access(TelnetdHost::Telnetd, X_OK) != 0 || system("command -v vi >/dev/null") != 0 ||
            system("command -v less >/dev/null && command -v top >/dev/null") != 0)
            GTEST_SKIP() << "telnetd, vi, less or top is not installed";
        ASSERT_FALSE(scratch_.Path().empty());
        dir_ = scratch_.Path();
    }

    // vr2os2's directory: the pipe to the modem, the emulation, and a phone book whose first
    // entry dials the host.
    void WriteProgramDir(const std::string &dir, int emulation, bool dialerAtStart = true)
    {
        ConfigRecord cfg{};
        SetConfigDefaults(cfg);
        cfg.Port = 9;
        SetSlot(cfg.PipeName, "\\PIPE\\VRHOST");
        cfg.Speed = 38400;
        cfg.LockedPort = 1;
        cfg.Emulation = int16_t(emulation);
        cfg.DialerOnStartup = dialerAtStart ? 1 : 0;
        std::string error;
        ASSERT_EQ(SaveConfigFile(cfg, dir + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
        auto book = std::make_unique<PhoneBook>();
        ClearPhoneBook(*book);
        SetSlot(book->Entries[0].Name, "Loopback host");
        SetSlot(book->Entries[0].Number, "100");
        book->Entries[0].EntryEmulation = emulation == 3 ? 'V' : 'A';
        std::vector<uint8_t> image(NATIVE_SIZE);
        EncodeNativeBook(*book, image.data());
        std::string file(cfg.PhoneFile, strnlen(cfg.PhoneFile, sizeof cfg.PhoneFile));
        std::ofstream(dir + "/" + file, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
    }

    // vr2os2 in tmux on the pipe of a modem whose number 100 is the host; both go with the pane.
    std::unique_ptr<TmuxSession> StartProgram(const std::string &vrDir, const TelnetdHost &host)
    {
        std::ofstream(vrDir + "/VRMODEM.DIR") << "100 " << host.Address() << " telnet\n";
        const std::string start = vrDir + "/start.sh";
        std::ofstream(start) << "'" << VR_BINARY_DIR << "/vrmodem' --pipe '\\PIPE\\VRHOST' --directory '" << vrDir
                             << "/VRMODEM.DIR' --exit-with-parent >'" << vrDir << "/modem.log' 2>&1 &\n"
                             << "for i in $(seq 200); do [ -S \"$XDG_RUNTIME_DIR/vantorel/VRHOST\" ] && break; sleep 0.1; done\n"
                             << "'" << VrBinary() << "'\n";
        return std::make_unique<TmuxSession>("sh '" + start + "'", vrDir);
    }

    ScratchDir scratch_{"vrhost"};
    std::string dir_;
};

// The same steps straight in tmux under the host's TERM, and through vr2os2, vrmodem and
// telnetd: the cell text of every screen matches.
TEST_P(TelnetHost, FullScreenProgramsDrawAsInTmuxItself)
{
    const int emulation = GetParam();
    const std::string term = emulation == 3 ? "vt102" : "ansi";
    const std::string refDir = dir_ + "/reference", hostDir = dir_ + "/host", vrDir = dir_ + "/vr";
    for (const std::string &d : {refDir, hostDir, vrDir})
        std::filesystem::create_directories(d);

    Session reference;
    {
        TmuxSession direct("sh '" + WriteShell(refDir) + "'", refDir, term, 80, 24);
        EXPECT_TRUE(direct.WaitFor("host TERM=" + term)) << direct.Screen();
        reference = RunSession(direct, refDir);
    }
    ASSERT_EQ(reference.edited, EditedText()) << "vi in tmux itself did not edit as expected";

    TelnetdHost host(WriteShell(hostDir));
    ASSERT_TRUE(host.Ready());
    WriteProgramDir(vrDir, emulation);
    std::unique_ptr<TmuxSession> program = StartProgram(vrDir, host);
    TmuxSession &tmux = *program;
    ASSERT_TRUE(tmux.WaitFor("Loopback host", 20000)) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitGone("Loopback host", 20000)) << "the call did not come up\n" << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("host TERM=" + term, 20000)) << "the host chose TERM from our terminal type\n"
                                                       << tmux.Screen();
    Session ours = RunSession(tmux, hostDir);

    EXPECT_EQ(ours.edited, EditedText()) << "vi through the call saved a different file";
    auto compare = [](const char *what, const std::vector<Step> &steps, const std::vector<Screen> &a,
                      const std::vector<Screen> &b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            if (!steps[i].compare)
                continue;
            bool same = a[i] == b[i];
            std::printf("%s %-28s %s\n", what, steps[i].name, same ? "pass" : "FAIL");
            EXPECT_TRUE(same) << steps[i].name << "\nthrough the call:\n" << Show(a[i])
                              << "in tmux itself:\n" << Show(b[i]);
        }
    };
    compare("vi", ViSteps, ours.vi, reference.vi);
    compare("less", LessSteps, ours.less, reference.less);
    EXPECT_EQ(ours.top, reference.top) << "through the call " << Show(ours.top) << "\nin tmux itself "
                                       << Show(reference.top);
    std::printf("top %s\n", ours.top == reference.top ? "pass" : "FAIL");
    if (HaveHtop()) {
        EXPECT_EQ(ours.htop, reference.htop) << "through the call " << Show(ours.htop) << "\nin tmux itself "
                                             << Show(reference.htop);
        std::printf("htop %s\n", ours.htop == reference.htop ? "pass" : "FAIL");
    } else
        std::printf("htop is not installed: not checked\n");

    tmux.Literal("exit");
    tmux.Keys("Enter");
    EXPECT_TRUE(tmux.WaitFor("NO CARRIER", 20000)) << tmux.Screen();
    // The program saves its files as it ends: it ends before its directory goes.
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

// An emulation chosen in the terminal while no call is up reaches the modem at once: a number
// dialed by hand then gives the host the terminal type of the new emulation, and the modem's
// answer to being told is not drawn.
TEST_F(TelnetHost, AnEmulationChosenOfflineIsTheTypeOfAHandDialedCall)
{
    TelnetdHost host(WriteShell(dir_));
    ASSERT_TRUE(host.Ready());
    const std::string vrDir = dir_ + "/vr";
    std::filesystem::create_directories(vrDir);
    WriteProgramDir(vrDir, 1, false);
    std::unique_ptr<TmuxSession> program = StartProgram(vrDir, host);
    TmuxSession &tmux = *program;
    ASSERT_TRUE(tmux.WaitFor("ANSI", 20000)) << tmux.Screen();
    tmux.Keys("M-u");  // the emulation menu in the default key set
    ASSERT_TRUE(tmux.WaitFor("Terminal emulation")) << tmux.Screen();
    tmux.Keys("Enter");  // Quorix
    tmux.Keys("Enter");  // VT-100
    ASSERT_TRUE(tmux.WaitFor("VT-100")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("Terminal emulation")) << tmux.Screen();
    tmux.Literal("ATDT100");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("CONNECT", 20000)) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor("host TERM=vt102", 20000)) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("VTERM"), std::string::npos) << tmux.Screen();
    tmux.Literal("exit");
    tmux.Keys("Enter");
    EXPECT_TRUE(tmux.WaitFor("NO CARRIER", 20000)) << tmux.Screen();
    // The program saves its files as it ends: it ends before its directory goes.
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

INSTANTIATE_TEST_SUITE_P(Emulations, TelnetHost, ::testing::Values(3, 1),
                         [](const auto &info) { return info.param == 3 ? "Vt100" : "Ansi"; });

}  // namespace
