// Our own ZMODEM engine on the caller's side of an SSH call through the built vrmodem to a
// real OpenSSH server on loopback, with lrzsz on the host: a download and an upload arrive
// byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "../vrmodem/openssh_server.h"
#include "harness.h"
#include "platform/paths.h"
#include "platform/socket.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {

// Reads from fd until text has come or timeoutMs has passed.
bool WaitForText(int fd, const std::string &text, int timeoutMs, std::string &seen)
{
    // The deadline is fixed once, and each poll gets only the time still left, so several short
    // reads cannot stretch the wait past timeoutMs in total.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // seen keeps its contents from earlier calls, so text that already came in along with an
    // earlier answer is found at once, without another read.
    while (seen.find(text) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        // left is checked first because a negative poll time-out would wait without end; a poll
        // time-out (0) or a poll error both give false.
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return false;
        char buffer[4096];
        // A read of 0 means the modem side closed the socket, and a negative one is an error;
        // either ends the wait with false.
        long n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// An ASSERT inside a void helper only leaves the helper, so the test goes on after a short write.
void Type(int fd, const std::string &text) { ASSERT_EQ(write(fd, text.data(), text.size()), long(text.size())); }

TEST(ZmodemOverSsh, OurEngineDownloadsAndUploadsThroughAnSshCall)
{
    // The remote side runs lrzsz's sz and rz from /usr/bin, so without them the test is skipped
    // rather than failed.
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
        GTEST_SKIP() << "lrzsz is not installed";
    TempDir dir;
    std::string home = dir / "home", remote = dir / "remote", local = dir / "local";
    for (const std::string &d : {home, home + "/.ssh", remote, local, dir / "run"})
        mkdir(d.c_str(), 0700);
    OpenSshServer server(dir / "sshd", false);
    if (!server.WhyNot().empty())
        GTEST_SKIP() << server.WhyNot();
    ASSERT_TRUE(OpenSshServer::MakeKeyPair(home + "/.ssh/id_ed25519"));
    server.Authorize(home + "/.ssh/id_ed25519.pub");
    const std::string data = RandomBytes(768 * 1024 + 5, 27);
    WriteFile(remote + "/down.bin", data);
    WriteFile(local + "/up.bin", data);

    // The spawned modem inherits environ, so HOME must point at the fresh home holding the key
    // before posix_spawn, and the old value is kept to restore afterwards.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "/";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    unsetenv("SSH_AUTH_SOCK");
    std::string modemProgram = std::string(VR_BINARY_DIR) + "/vrmodem";
    char *argv[] = {modemProgram.data(), const_cast<char *>("--pipe"), const_cast<char *>("\\PIPE\\SSHTEST"),
                    const_cast<char *>("--directory"), const_cast<char *>("/dev/null"), nullptr};
    pid_t modem = -1;
    ASSERT_EQ(posix_spawn(&modem, argv[0], nullptr, nullptr, argv, environ), 0);
    std::string socketPath = PipePath("\\PIPE\\SSHTEST");
    int fd = -1;
    // The modem needs time to create its socket: up to 500 tries 10 ms apart, about five seconds.
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = UnixConnect(socketPath.c_str());
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child took its copy of the environment at spawn, so HOME can be put back as soon as the
    // connect loop ends.
    setenv("HOME", oldHome.c_str(), 1);
    ASSERT_GE(fd, 0);

    std::string seen;
    const passwd *me = getpwuid(geteuid());
    Type(fd, "ATDT ssh:" + std::string(me ? me->pw_name : "root") + "@127.0.0.1:" +
                 std::to_string(server.Port()) + "\r");
    // The fresh home has no known hosts, so ssh asks about the server's key and the test answers
    // yes.
    ASSERT_TRUE(WaitForText(fd, "(yes/no)? ", 15000, seen)) << seen;
    Type(fd, "yes\r");
    ASSERT_TRUE(WaitForText(fd, "CONNECT", 15000, seen)) << seen;
    // The shell expands $((6*7)) to 42, and the typed line itself never holds "vr42ok". Seeing it
    // therefore proves that a remote shell ran the command, not just that the input was echoed
    // back.
    Type(fd, "echo vr$((6*7))ok\r");
    ASSERT_TRUE(WaitForText(fd, "vr42ok", 15000, seen)) << seen;

    Type(fd, "cd '" + remote + "' && sz -q down.bin\r");
    {
        EngineOnFd engine(fd, local);
        EXPECT_EQ(XferRecoveryPoint(EngineReceive, XFER_ZMODEM, ""), 0);
    }
    EXPECT_TRUE(ReadFile(local + "/down.bin") == data) << "the download arrived byte for byte";

    Type(fd, "rz -q -y\r");
    std::string list = "\"" + local + "/up.bin\"";
    // The pause gives rz time to start on the remote side before our sender begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        EngineOnFd engine(fd, local);
        EXPECT_EQ(XferRecoveryPoint(EngineSend, XFER_ZMODEM, list.c_str()), 0);
    }
    // After our sender returns, rz may still be writing the file, so the check retries every 50 ms
    // for up to about 15 seconds.
    for (int i = 0; i < 300 && ReadFile(remote + "/up.bin") != data; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ReadFile(remote + "/up.bin") == data) << "the upload arrived byte for byte";

    close(fd);
    kill(modem, SIGTERM);
    waitpid(modem, nullptr, 0);
    unsetenv("XDG_RUNTIME_DIR");
}

}
