// One server per pipe path: a live server keeps its socket, a dead one's socket is replaced, and
// the server removes what it made when it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "platform/net/pipe_server.h"
#include "platform/net/socket.h"

namespace {

namespace fs = std::filesystem;

// Binds a socket at path and closes it without removing the file, as a killed server does.
void LeaveStaleSocket(const std::string &path)
{
    int fd = UnixListen(path.c_str());
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(fs::is_socket(path));
}

TEST(PipeServer, ASecondServerLeavesTheLiveOneAlone)
{
    ScratchDir dir("vr-pipe-server-");
    const std::string path = dir.Path() + "/VRXFER";
    PipeServer first;
    ASSERT_TRUE(first.Create(path));
    EXPECT_FALSE(first.InUse());

    PipeServer second;
    EXPECT_FALSE(second.Create(path));
    EXPECT_TRUE(second.InUse());
    EXPECT_FALSE(second.Connect()) << "and it does not try again on its own";
    second.Close();

    // The first still owns the path: its socket is there and takes a client.
    int client = UnixConnect(path.c_str());
    ASSERT_GE(client, 0);
    EXPECT_TRUE(first.Connect());
    close(client);
}

TEST(PipeServer, AServerThatKeepsNoLockButAnswersIsLiveToo)
{
    ScratchDir dir("vr-pipe-server-");
    const std::string path = dir.Path() + "/VRXFER";
    int foreign = UnixListen(path.c_str());
    ASSERT_GE(foreign, 0);
    PipeServer server;
    EXPECT_FALSE(server.Create(path));
    EXPECT_TRUE(server.InUse());
    EXPECT_TRUE(fs::is_socket(path));
    close(foreign);
}

TEST(PipeServer, ASocketLeftByAKilledServerIsReplaced)
{
    ScratchDir dir("vr-pipe-server-");
    const std::string path = dir.Path() + "/VRXFER";
    LeaveStaleSocket(path);
    PipeServer server;
    ASSERT_TRUE(server.Create(path));
    EXPECT_FALSE(server.InUse());
    int client = UnixConnect(path.c_str());
    ASSERT_GE(client, 0);
    EXPECT_TRUE(server.Connect());
    close(client);
}

TEST(PipeServer, ClosingRemovesTheSocketAndTheLock)
{
    ScratchDir dir("vr-pipe-server-");
    const std::string path = dir.Path() + "/VRXFER";
    for (bool withClient : {false, true}) {
        PipeServer server;
        ASSERT_TRUE(server.Create(path));
        int client = -1;
        if (withClient) {
            client = UnixConnect(path.c_str());
            ASSERT_TRUE(server.Connect());
        }
        server.Close();
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "with a client: " << withClient;
        EXPECT_FALSE(server.Connect()) << "a closed server stays closed";
        EXPECT_TRUE(fs::is_empty(dir.Path()));
        if (client >= 0)
            close(client);
    }
}

}  // namespace
