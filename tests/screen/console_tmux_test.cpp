// The console on a real terminal: this test program runs itself in a tmux pane (the child
// test below), draws a picture, and writes every key code it reads to a file.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../support/tmux_session.h"
#include "platform/term/console_ncurses.h"
#include "screen/console.h"

namespace {

constexpr int QuitKey = 0x1011;  // Ctrl-Q ends the child

// Reads the whole file into one string; a file that cannot be opened yields an empty string, so
// polling treats a missing output file as having no lines yet.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on newlines; a trailing newline adds no empty last element, so each record the child
// writes with a final "\n" counts as exactly one line.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The child: runs only inside the pane, when the parent names the file for its output.
TEST(ConsoleTerminalChild, EchoKeys)
{
    // The parent passes this variable through SelfCommand; in an ordinary test run it is unset and
    // this test skips itself.
    const char *out = std::getenv("VR_CONSOLE_CHILD_OUT");
    if (!out)
        GTEST_SKIP() << "runs inside a tmux pane started by ConsoleTerminal tests";
    ConsoleBackend &tty = NcursesBackend();
    // Begin returns 0 on a real terminal and -1 without one, as ConsoleTerminalOff checks.
    ASSERT_EQ(tty.Begin(), 0);
    // Both restore paths are installed before anything is drawn, so a normal exit and the F3 abort
    // below both leave the terminal cooked; FatalSignalRestoresTheTerminal checks the second case.
    std::atexit(ConsoleRestoreTerminal);
    InstallConsoleCrashRestore();
    ConsoleAttach(&tty);
    // The picture drawn from here on is what the parent tests expect: the first line with "Caf",
    // coloured text, "bottom row" on row 25, a Q in the last cell, the title, and the cursor at
    // column 5, row 10.
    SetTextMode(TEXT_MODE_25);
    SetTextAttr(0x1E);
    ClearWindow();
    ConsolePuts("\xC9\xCD\xBB Caf\x82 \xB1\r\n");
    SetTextAttr(0x4F);
    ConsolePuts("white on red");
    SetTextAttr(0xCE);
    ConsolePuts(" blink");
    SetTextAttr(0x07);
    GotoXY(1, 25);
    ConsolePuts("bottom row");
    // A cell is a character byte followed by its attribute byte; row 24, column 79 are zero-based,
    // so this is the bottom-right cell of 80 x 25, which the parent sees as 'Q' ending an
    // 80-character last row.
    const uint8_t corner[] = {'Q', 0x07};
    WriteCells(corner, sizeof corner, 24, 79);
    ConsoleSetTitle("Vantorel test");
    GotoXY(5, 10);

    // The file is opened only after drawing, so the "READY" line tells the parent that the picture
    // is complete; every parent test waits for this first line before sending keys.
    FILE *file = std::fopen(out, "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "READY\n");
    std::fflush(file);
    // Code starts at 0 so the loop runs at least once; the quit code is itself logged before the
    // loop ends.
    for (int code = 0; code != QuitKey;) {
        code = WaitKeyCode();
        // Suspend hands the terminal back for the command and Resume takes it again and redraws;
        // the SHELL line is written before the key's own code, so the file reads READY, SHELL 0,
        // 3C00.
        if (code == 0x3C00 && std::getenv("VR_CONSOLE_CHILD_SHELL")) {  // F2: a child process
            ConsoleSuspend();
            int rc = std::system(std::getenv("VR_CONSOLE_CHILD_SHELL"));
            ConsoleResume();
            std::fprintf(file, "SHELL %d\n", rc);
        }
        std::fprintf(file, "%04X\n", code);
        std::fflush(file);
        // The code is flushed before the abort, so the parent sees the line even though the
        // process never closes the file.
        if (code == 0x3D00 && std::getenv("VR_CONSOLE_CHILD_CRASH"))  // F3: a fatal fault
            std::abort();
    }
    std::fclose(file);
    // The console is detached before the backend ends, so no console call reaches a backend that
    // has ended.
    ConsoleAttach(nullptr);
    tty.End();
}

// Builds a shell command that reruns this same binary with only the child test. readlink does not
// add a terminator, hence one byte is kept free; when it fails (n is -1), the program name becomes
// empty.
std::string SelfCommand(const std::string &outFile)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    return "VR_CONSOLE_CHILD_OUT=" + outFile + " " + self +
           " --gtest_filter=ConsoleTerminalChild.EchoKeys";
}

// mkdtemp replaces the Xs in the local array and path keeps a copy; the destructor deletes the
// whole directory with rm -rf, including the keys and modes files.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vrconsoleXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Waits until the file has at least n lines.
bool WaitForLines(const std::string &path, size_t n, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (Lines(ReadFile(path)).size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct KeyCase {
    // Passed verbatim to tmux send-keys, so "'C-\\'" carries its own shell quotes.
    const char *keys;  // tmux send-keys words
    int code;
};

const KeyCase TypedKeys[] = {
    {"F1", 0x3B00},      {"F5", 0x3F00},      {"F10", 0x4400},     {"F11", 0x8500},
    {"F12", 0x8600},     {"S-F1", 0x5400},    {"C-F1", 0x5E00},    {"M-F1", 0x6800},
    {"S-F12", 0x8800},   {"C-F12", 0x8A00},   {"C-F5", 0x6200},    {"Up", 0x4800},
    {"Down", 0x5000},    {"Left", 0x4B00},    {"Right", 0x4D00},   {"C-Up", 0x8D00},
    {"M-Up", 0x9800},    {"C-Left", 0x7300},  {"Home", 0x4700},    {"End", 0x4F00},
    {"C-Home", 0x7700},  {"C-End", 0x7500},   {"PPage", 0x4900},   {"NPage", 0x5100},
    {"C-PPage", 0x8400}, {"IC", 0x5200},      {"DC", 0x5300},      {"C-DC", 0x9300},
    {"Enter", 0x1C0D},   {"Escape", 0x011B},  {"BSpace", 0x0E08},  {"Tab", 0x0F09},
    {"BTab", 0x0F00},    {"C-a", 0x1E01},     {"C-c", 0x2E03},     {"C-z", 0x2C1A},
    {"'C-\\'", 0x2B1C},  {"M-x", 0x2D00},     {"M-1", 0x7800},     {"a", 0x1E61},
    {"Z", 0x2C5A},       {"Space", 0x3920},
};

// The parameter is the TERM value the pane is started with.
class ConsoleTerminal : public ::testing::TestWithParam<const char *> {};

TEST_P(ConsoleTerminal, KeysArriveAsPcCodesAndCellsShowInColour)
{
    TempDir dir;
    std::string out = dir.path + "/keys";
    TmuxSession tmux(SelfCommand(out), dir.path, GetParam());
    ASSERT_TRUE(WaitForLines(out, 1)) << tmux.Screen();

    size_t expected = 1;
    std::vector<int> want;
    // Keys go one at a time, each waiting for its own line, so a key that produces no code is
    // named in the failure instead of shifting every later line.
    for (const KeyCase &k : TypedKeys) {
        tmux.Keys(k.keys);
        ++expected;
        want.push_back(k.code);
        ASSERT_TRUE(WaitForLines(out, expected)) << "no code for " << k.keys;
    }
    // Literal sends raw bytes rather than key names; the two UTF-8 bytes must arrive as the single
    // code 0x0082, one more line.
    tmux.Literal("\xC3\xA9");  // é, typed as UTF-8
    want.push_back(0x0082);
    ASSERT_TRUE(WaitForLines(out, ++expected)) << "no code for a typed e-acute";

    std::vector<std::string> lines = Lines(ReadFile(out));
    for (size_t i = 0; i < want.size(); ++i) {
        char code[8];
        // Same format as the child's "%04X": four uppercase hex digits, e.g. 0x1C0D becomes
        // "1C0D"; eight bytes hold that and the terminator.
        std::snprintf(code, sizeof code, "%04X", want[i]);
        std::string what = i < std::size(TypedKeys) ? TypedKeys[i].keys : "e-acute";
        EXPECT_EQ(lines[i + 1], code) << what;
    }

    std::string screen = tmux.Screen();
    // tmux returns the pane as UTF-8, so the single-byte characters drawn in the child's first
    // line must come back in their UTF-8 spelling.
    EXPECT_NE(screen.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Caf\xC3\xA9 \xE2\x96\x92"),
              std::string::npos)
        << screen;
    std::vector<std::string> rows = Lines(screen);
    // rows[24] is the 25th screen row.
    ASSERT_GE(rows.size(), 25u) << screen;
    EXPECT_EQ(rows[24].substr(0, 10), "bottom row");
    EXPECT_EQ(rows[24].size(), 80u) << "the bottom right cell is drawn too: " << rows[24];
    EXPECT_EQ(rows[24].back(), 'Q');

    // Yellow on blue and bright white on red, whichever way the terminal spells bright.
    std::string colours = tmux.ScreenWithColours();
    auto has = [&colours](const char *sgr) { return colours.find(sgr) != std::string::npos; };
    // Bright yellow may be written as SGR 93, as 256-colour index 11, or as bold plus 33; any of
    // the three is accepted.
    bool yellowOnBlue = has("\033[93m") || has("\033[38;5;11m") || (has("\033[1m") && has("\033[33m"));
    EXPECT_TRUE(yellowOnBlue) << colours;
    EXPECT_TRUE(has("\033[44m")) << "blue background: " << colours;
    EXPECT_TRUE(has("\033[41m")) << "red background: " << colours;
    EXPECT_TRUE(has("\033[5m")) << "blink: " << colours;

    // Ctrl-Q is QuitKey, which ends the child's loop; the pane must then show EXITED=0.
    tmux.Keys("C-q");
    EXPECT_TRUE(tmux.WaitFor("EXITED=0")) << tmux.Screen();
}

// Each suite runs once per TERM value. The name generator turns '-' into '_' because gtest
// parameter names allow only letters, digits and underscores, e.g. "tmux-256color" becomes
// "tmux_256color".
INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleTerminal,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const auto &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// The terminal modes after the command ran, from stty, as a list of the flags asked for.
std::string ModesCommand(const std::string &file)
{
    return "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e isig -e -isig -e echo "
           "-e -echo | tr '\\n' ' ' > " + file;
}

// The script goes in a file, so multi-line text and nested quotes run in one sh without a further
// layer of quoting.
std::string WriteScript(const std::string &dir, const std::string &text)
{
    std::string path = dir + "/run.sh";
    std::ofstream(path) << text << "\n";
    return "sh " + path;
}

TEST(ConsoleTerminalModes, ChildProcessGetsACookedTerminalAndTheScreenComesBack)
{
    TempDir dir;
    std::string out = dir.path + "/keys", modes = dir.path + "/modes";
    // The modes command rides in the variable that the child hands to std::system on F2, so stty
    // reports the modes the child process saw while the console was suspended.
    std::string script = "VR_CONSOLE_CHILD_SHELL=\"" + ModesCommand(modes) + "\" " + SelfCommand(out);
    TmuxSession tmux(WriteScript(dir.path, script), dir.path);
    ASSERT_TRUE(WaitForLines(out, 1)) << tmux.Screen();
    tmux.Keys("F2");
    // Three lines: READY, SHELL 0, and 3C00 for F2.
    ASSERT_TRUE(WaitForLines(out, 3)) << tmux.Screen();
    EXPECT_EQ(Lines(ReadFile(out))[1], "SHELL 0");
    EXPECT_EQ(ReadFile(modes), "isig icanon echo ");
    EXPECT_TRUE(tmux.WaitFor("Caf\xC3\xA9")) << "redrawn after the child: " << tmux.Screen();
    // After Resume, Ctrl-C must come back as the key code 2E03 rather than end the program, which
    // shows signals are off again.
    tmux.Keys("C-c");
    ASSERT_TRUE(WaitForLines(out, 4)) << tmux.Screen();
    EXPECT_EQ(Lines(ReadFile(out))[3], "2E03") << "raw again after the child";
    tmux.Keys("C-q");
    EXPECT_TRUE(tmux.WaitFor("EXITED=0")) << tmux.Screen();
}

TEST(ConsoleTerminalModes, FatalSignalRestoresTheTerminal)
{
    TempDir dir;
    std::string out = dir.path + "/keys", modes = dir.path + "/modes";
    // The modes are read by the script after the crashed child has gone, so they show what the
    // crash restore left behind.
    std::string script = "VR_CONSOLE_CHILD_CRASH=1 " + SelfCommand(out) + "\n" + ModesCommand(modes);
    TmuxSession tmux(WriteScript(dir.path, script), dir.path);
    ASSERT_TRUE(WaitForLines(out, 1)) << tmux.Screen();
    tmux.Keys("F3");
    // Only "EXITED=" is awaited, because an aborted child does not exit with 0.
    EXPECT_TRUE(tmux.WaitFor("EXITED=")) << tmux.Screen();
    EXPECT_EQ(ReadFile(modes), "isig icanon echo ");
    EXPECT_EQ(tmux.Screen().find("Caf"), std::string::npos) << "the program's screen is gone";
}

TEST(ConsoleTerminalOff, NoTerminalNoTakeOverAndKeyWaitsEndWhenWoken)
{
    // stdin is pointed at /dev/null so Begin finds no terminal, then put back from the saved
    // descriptor.
    int saved = dup(STDIN_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    ConsoleBackend &tty = NcursesBackend();
    EXPECT_EQ(tty.Begin(), -1);
    dup2(saved, STDIN_FILENO);
    close(null);
    close(saved);

    // With no terminal taken, both restores have nothing to undo; ReadKey(0) returns 0 at once,
    // and ReadKey(-1) waits until WakeReader ends it with 0.
    ConsoleRestoreTerminal();  // nothing to give back: harmless
    ConsoleRestoreTerminalFromSignal();
    EXPECT_EQ(tty.ReadKey(0), 0);
    std::thread waiter([&tty] { EXPECT_EQ(tty.ReadKey(-1), 0); });
    tty.WakeReader();
    waiter.join();
}

// A pane of its own (the session helper has no resize): starts too small, then grows.
class ResizablePane {
public:
    ResizablePane(const std::string &command, int cols, int rows)
        : socket_("vrconsize" + std::to_string(getpid()))
    {
        Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
             " -e TERM=tmux-256color \"TERM=tmux-256color " + command + "; sleep 30\"");
        Tmux("set-option -g status off");
    }
    ~ResizablePane() { Tmux("kill-server"); }
    void Resize(int cols, int rows)
    {
        Tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }
    void Keys(const std::string &keys) { Tmux("send-keys -t 0 " + keys); }
    bool WaitFor(const std::string &text, int ms = 15000)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (Screen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Screen() { return TmuxSession::Output("tmux -L " + socket_ + " capture-pane -p -t 0"); }
    std::string Format(const std::string &format)
    {
        // display-message -p expands the tmux format and ends the output with a newline, hence the
        // "\n" in the expected values.
        return TmuxSession::Output("tmux -L " + socket_ + " display-message -p -t 0 '" + format + "'");
    }

private:
    void Tmux(const std::string &args) { TmuxSession::Run("tmux -L " + socket_ + " " + args); }
    std::string socket_;
};

// At 60 x 20 the child still opens the keys file and writes READY while showing the size message
// instead of the picture.
TEST(ConsoleTerminalSize, TooSmallSaysSoAndRedrawsWhenEnlarged)
{
    TempDir dir;
    std::string out = dir.path + "/keys";
    ResizablePane pane(SelfCommand(out), 60, 20);
    ASSERT_TRUE(WaitForLines(out, 1)) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("needs at least 80 x 25")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("Caf"), std::string::npos);
    pane.Keys("F1");  // keys still arrive while the message shows
    ASSERT_TRUE(WaitForLines(out, 2));
    EXPECT_EQ(Lines(ReadFile(out))[1], "3B00");

    pane.Resize(80, 25);
    EXPECT_TRUE(pane.WaitFor("Caf\xC3\xA9")) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("bottom row")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("needs at least"), std::string::npos) << pane.Screen();
    // The cursor values are zero-based: GotoXY(5, 10) shows as 4,9, and cursor_flag 1 means the
    // cursor is visible.
    EXPECT_EQ(pane.Format("#{pane_title}"), "Vantorel test\n");
    EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y},#{cursor_flag}"), "4,9,1\n");
    // One row short of 25 is enough to bring the message back.
    pane.Resize(80, 24);
    EXPECT_TRUE(pane.WaitFor("needs at least 80 x 25")) << pane.Screen();
    pane.Keys("C-q");
}

}  // namespace
