// minicom, a terminal program of its own, uses the modem on the pty it serves: commands,
// a call to a host and the hang-up when minicom goes.
#include <gtest/gtest.h>

#include "../support/tmux_session.h"
#include "modem_fixture.h"

namespace {

TEST(ModemMinicom, MinicomDialsAHostThroughThePty)
{
    if (access("/usr/bin/minicom", X_OK) != 0 || access("/usr/bin/tmux", X_OK) != 0)
        GTEST_SKIP() << "minicom or tmux is not installed";
    LoopbackServer server;
    ModemProcess directory(RawEntry(server));  // the pipe modem is idle; its directory is used
    std::string link = directory.Scratch() + "/ttyModem";
    int modem = ModemProcess::Start({ModemBinary(), "--pty", link, "--directory",
                                     directory.Scratch() + "/VRMODEM.DIR"});
    ASSERT_GT(modem, 0);
    for (int i = 0; i < 500 && !std::filesystem::is_symlink(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        TmuxSession tmux("minicom -D " + link + " -o", directory.Scratch());
        ASSERT_TRUE(tmux.WaitFor("Press CTRL-A Z")) << tmux.Screen();
        tmux.Literal("AT");
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("OK")) << tmux.Screen();
        tmux.Literal("ATDT100");
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("CONNECT 38400")) << tmux.Screen();
        ASSERT_TRUE(server.Accept());
        server.Send("hello from the host\r\n");
        EXPECT_TRUE(tmux.WaitFor("hello from the host")) << tmux.Screen();
        tmux.Literal("typed in minicom");
        EXPECT_TRUE(server.Received().WaitFor("typed in minicom"));
    }
    // minicom is gone with its tmux: the call ends.
    EXPECT_TRUE(server.Received().WaitClosed());
    kill(modem, SIGTERM);
    waitpid(modem, nullptr, 0);
}

}
