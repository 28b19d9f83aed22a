// vrxfer beside the real vr2os2: the remote side's sz starts a download, and the window shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pty.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>

#include "../support/vr_program.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;

// vrxfer's output is a run of dumps, each closed by --\n. This returns the text of the last one,
// for example A--\nB--\n gives B, and it returns empty before the first dump.
std::string LastBlock(const std::string &out)
{
    size_t end = out.rfind("--\n");
    if (end == std::string::npos)
        return "";
    // When the last separator is at 0 there is no earlier one and end - 1 would wrap, so the block
    // starts at 0.
    size_t begin = end == 0 ? std::string::npos : out.rfind("--\n", end - 1);
    begin = begin == std::string::npos ? 0 : begin + 3;
    return out.substr(begin, end - begin);
}

// True once any dump so far showed want.
bool EverShown(OutputReader &out, const std::string &want, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (out.Text().find(want) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Unlike EverShown, only the newest dump counts, so a state shown earlier and since replaced does
// not match.
bool WaitForBlock(OutputReader &out, const std::string &want, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (LastBlock(out.Text()).find(want) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string ReadAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VrxferBesideVr2os2, ShowsADownloadTheRemoteStarts)
{
    XDisplay x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    // mkdtemp fills in the X's in place, so the template must be a writable array.
    char base[] = "/tmp/vrxfer2XXXXXX";
    const fs::path dir = mkdtemp(base);
    // Removes the whole tree when the test leaves this scope, including when an ASSERT returns
    // early.
    struct RemoveDir {
        fs::path dir;
        ~RemoveDir() { fs::remove_all(dir); }
    } removeDir{dir};
    for (const char *sub : {"xdg", "src", "run"})
        fs::create_directory(dir / sub);
    // XDG_RUNTIME_DIR is made owner-only, as the base directory rules require.
    fs::permissions(dir / "xdg", fs::perms::owner_all, fs::perm_options::replace);

    // Eight million pseudo-random bytes come from a fixed seed, so every run sends the same file;
    // the cast keeps the low byte of each 32-bit draw.
    std::string data(8000000, '\0');
    std::mt19937 random(12);
    for (char &c : data)
        c = static_cast<char>(random());
    std::ofstream(dir / "src/random.dat", std::ios::binary) << data;

    const std::string xdg = "XDG_RUNTIME_DIR=" + (dir / "xdg").string();
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "xdg").c_str(), 1);
    int outFd = -1;
    pid_t vrxfer = SpawnProgram({std::string(VR_BINARY_DIR) + "/vrxfer", "--dump-every", "0.1"}, &outFd);
    ASSERT_GT(vrxfer, 0);
    {
        OutputReader out(outFd);
        // Declared after out, so this guard's destructor runs before out's.
        ChildGuard stopFirst{vrxfer};
        EXPECT_TRUE(WaitForBlock(out, "105: Waiting for pipe\n")) << out.Text();

        int master = -1, slave = -1;
        char name[128] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios t{};
        // Raw mode on the pty keeps the transfer's binary bytes from line-discipline translation.
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        {
            // vr2os2 gets the pty's slave name as VR_COM2, while sz below talks through the master
            // end.
            TmuxSession tmux(xdg + " VR_COM2=" + name + " " + VrBinary(), dir / "run");
            ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
            tmux.Keys("n");
            ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
            EXPECT_TRUE(WaitForBlock(out, "105: No file being transfered\n")) << LastBlock(out.Text());

            pid_t sz = SpawnProgram({"sz", "random.dat"}, nullptr, -1, master, dir / "src");
            // Allows up to 90 s for sz to finish; after that, the received copy in run must match
            // the data byte for byte.
            EXPECT_EQ(WaitExit(sz, 90000), 0) << tmux.Screen();
            EXPECT_EQ(ReadAll(dir / "run/random.dat"), data);
            // Uses EverShown because a dump may come only after the transfer has already ended.
            EXPECT_TRUE(EverShown(out, "102: random.dat\n")) << LastBlock(out.Text());
            EXPECT_TRUE(EverShown(out, " of 8000000 bytes\n")) << out.Text().substr(0, 4000);
            EXPECT_TRUE(EverShown(out, "% - random.dat\n")) << LastBlock(out.Text());

            ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
            // Keys pressed while a transfer finishes belong to it: ask until the menu comes.
            bool menu = false;
            // Up to 20 tries of Ctrl-\, each waiting 1.5 s for Command Menu.
            for (int i = 0; i < 20 && !menu; ++i) {
                tmux.Keys("'C-\\'");
                menu = tmux.WaitFor("Command Menu", 1500);
            }
            ASSERT_TRUE(menu) << tmux.Screen();
            tmux.Keys("Escape");
            ExitThroughCommandMenu(tmux);
            EXPECT_TRUE(tmux.WaitFor("EXITED=0")) << tmux.Screen();
            // vr2os2 has gone: the window waits for the next one.
            EXPECT_TRUE(WaitForBlock(out, "105: Waiting for pipe\n")) << LastBlock(out.Text());
        }
        close(master);
        close(slave);
    }
    // Leaves the process environment as it was before the test set these.
    unsetenv("DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
}

}
