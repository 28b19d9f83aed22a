// A line whose device vanishes and comes back at the same path (an adapter unplugged and
// plugged in again; here a socat pty pair closed and made again at the same links) is opened
// again by itself, said on the terminal screen and in the usage log.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "config/config_defaults.h"
#include "config/config_file.h"

namespace fs = std::filesystem;

namespace {

// socat joins the pty at `device` (the program's line) to the one at `far`, where a shell
// command writes into it.
class PtyPair {
public:
    PtyPair(const std::string &device, const std::string &far)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const std::string a = "PTY,link=" + device + ",raw,echo=0";
            const std::string b = "PTY,link=" + far + ",raw,echo=0";
            execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !(fs::exists(device) && fs::exists(far)); ++i)
            usleep(50000);
    }
    ~PtyPair() { Close(); }
    void Close()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DeviceReturn, APtyRecreatedAtItsLinkIsOpenedAgain)
{
    if (access("/usr/bin/socat", X_OK) != 0)
        GTEST_SKIP() << "socat is not installed";
    ScratchDir dir("vr-return-e2e-");
    const std::string device = dir.Path() + "/ttyAdapter", far = dir.Path() + "/far";
    ConfigRecord cfg;
    SetConfigDefaults(cfg);
    cfg.LogEnabled = 1;
    std::string error;
    ASSERT_EQ(SaveConfigFile(cfg, dir.Path() + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;

    auto pair = std::make_unique<PtyPair>(device, far);
    ASSERT_TRUE(fs::exists(device));
    TmuxSession tmux(VrBinary() + " -D " + device, dir.Path());
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 20000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen")) << tmux.Screen();
    ASSERT_EQ(std::system(("printf 'first line\\r\\n' > " + far).c_str()), 0);
    ASSERT_TRUE(tmux.WaitFor("first line")) << tmux.Screen();

    // Unplugged: the far end and both links go.
    pair.reset();
    ASSERT_TRUE(tmux.WaitFor("Offline", 15000)) << tmux.Screen();

    // Plugged in again at the same path.
    pair = std::make_unique<PtyPair>(device, far);
    ASSERT_TRUE(tmux.WaitFor(device + " is back: the line is open again", 15000)) << tmux.Screen();
    ASSERT_EQ(std::system(("printf 'after the return\\r\\n' > " + far).c_str()), 0);
    EXPECT_TRUE(tmux.WaitFor("after the return")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitGone("Offline", 15000)) << tmux.Screen();

    ExitThroughCommandMenu(tmux);
    ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    const std::string log = ReadText(dir.Path() + "/VRUSE.LOG");
    EXPECT_NE(log.find("Offline : Carrier dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("Port reopened : " + device), std::string::npos) << log;
}

}
