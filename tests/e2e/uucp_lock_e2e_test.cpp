// vr2os2 and a running minicom on one line: whoever has it first keeps it, through the UUCP
// lock file both know.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../support/far_end.h"
#include "../support/scratch_dir.h"
#include "../support/vr_program.h"
#include "platform/serial/uucp_lock.h"

namespace fs = std::filesystem;

namespace {

bool WaitForFile(const std::string &path, bool present)
{
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path) == present)
            return true;
        usleep(10000);
    }
    return false;
}

class UucpLockE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/minicom", X_OK) != 0)
            GTEST_SKIP() << "minicom is not installed";
        ASSERT_FALSE(remote_.Path().empty());
        // A name of this process's own, so that tests run side by side never share a lock.
        std::string name = "ttyShared" + std::to_string(getpid());
        link_ = dir_.Path() + "/" + name;
        fs::create_symlink(remote_.Path(), link_);
        lock_ = UucpLockDirectory() + "/LCK.." + name;
        unlink(lock_.c_str());
    }
    // minicom in a scratch home, so that no user's settings count.
    std::string Minicom() const { return "env HOME=" + dir_.Path() + " minicom -D " + link_; }
    std::string Vr() const { return VrBinary() + " -D " + link_; }

    ScratchDir dir_{"vr-uucp-e2e-"};
    FarEnd remote_;
    std::string link_, lock_;
};

TEST_F(UucpLockE2e, MinicomHoldsTheLineSoWeRefuse)
{
    TmuxSession minicom(Minicom(), dir_.Path());
    ASSERT_TRUE(minicom.WaitFor("Welcome to minicom", 15000)) << minicom.Screen();
    ASSERT_TRUE(WaitForFile(lock_, true));

    TmuxSession vr(Vr(), dir_.Path());
    ASSERT_TRUE(vr.WaitFor(link_ + " is in use by minicom (PID", 20000)) << vr.Screen();
    ExitThroughCommandMenu(vr);
    ASSERT_TRUE(vr.WaitFor("EXITED=0", 15000)) << vr.Screen();
    EXPECT_TRUE(fs::exists(lock_)) << "minicom's lock stays";
}

TEST_F(UucpLockE2e, WeHoldTheLineSoMinicomRefusesAndTheLockGoesWithUs)
{
    TmuxSession vr(Vr(), dir_.Path());
    ASSERT_TRUE(vr.WaitFor("Send initialization string?", 20000)) << vr.Screen();
    ASSERT_TRUE(WaitForFile(lock_, true));
    vr.Keys("n");

    {
        TmuxSession minicom(Minicom(), dir_.Path());
        ASSERT_TRUE(minicom.WaitFor("Device " + link_ + " is locked.", 15000)) << minicom.Screen();
    }
    ExitThroughCommandMenu(vr);
    ASSERT_TRUE(vr.WaitFor("EXITED=0", 15000)) << vr.Screen();
    EXPECT_TRUE(WaitForFile(lock_, false));
}

// A lock whose owner died long ago is no reason to refuse the line.
TEST_F(UucpLockE2e, AStaleLockIsTakenOver)
{
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(dead));
    FILE *f = std::fopen(lock_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);

    TmuxSession vr(Vr(), dir_.Path());
    ASSERT_TRUE(vr.WaitFor("Send initialization string?", 20000)) << vr.Screen();
    vr.Keys("n");
    ASSERT_TRUE(vr.WaitFor("for menu command screen")) << vr.Screen();
    ExitThroughCommandMenu(vr);
    ASSERT_TRUE(vr.WaitFor("EXITED=0", 15000)) << vr.Screen();
    EXPECT_TRUE(WaitForFile(lock_, false));
}

}
