#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "services/gates.h"
#include "services/progress_server.h"

namespace {

int ConnectClient(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A client as vrxfer behaves: retries once a second until the server takes it.
int ConnectWithin(const std::string &path, int seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int fd = ConnectClient(path);
        if (fd >= 0)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

struct ServerThread {
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit ServerThread(const std::string &path)
    {
        CreateProgressPipe(path);
        thread = std::thread([this] {
            while (!stop)
                ServeProgressPipeOnce(100);
        });
    }
    ~ServerThread()
    {
        stop = true;
        thread.join();
        ProgressPipe().Close();
        PipeConnected = 0;
    }
};

bool WaitFor(const std::function<bool()> &cond, int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}


}

TEST(ProgressPipe, OneClientAtATimeAndTheNextAfterItLeaves)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    ServerThread server(path);

    int first = ConnectWithin(path, 2);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(WaitFor([] { return PipeConnected.load() == 1; }, 2000));

    // Messages reach the connected client.
    ProgressPipeSend("R", 1);
    char got = 0;
    ASSERT_EQ(read(first, &got, 1), 1);
    EXPECT_EQ(got, 'R');

    // A second client is kept out while the first is served.
    EXPECT_LT(ConnectClient(path), 0);

    close(first);
    int second = ConnectWithin(path, 3);
    EXPECT_GE(second, 0) << "next client connects within about two seconds";
    EXPECT_TRUE(WaitFor([] { return PipeConnected.load() == 1; }, 2000));
    close(second);
    EXPECT_TRUE(WaitFor([] { return PipeConnected.load() == 0; }, 3000));
}

TEST(ProgressPipe, WritesWithoutClientAreDropped)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    ServerThread server(path);
    ProgressPipeSend("F", 1);  // must neither block nor raise SIGPIPE
    EXPECT_EQ(PipeConnected.load(), 0);
}

TEST(ProgressPipe, AMessageCutShortIsNeverFollowedByAnother)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    ServerThread server(path);
    int client = ConnectWithin(path, 2);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(WaitFor([] { return PipeConnected.load() == 1; }, 2000));

    auto readAll = [client] {
        std::string got;
        char buf[65536];
        for (;;) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 300) <= 0)
                break;
            long n = read(client, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    };

    // Far more than the socket holds while the client reads nothing: somewhere a message
    // only partly fits.
    const size_t size = 50000;
    for (int i = 0; i < 40; ++i) {
        const std::string message(size, char('A' + i % 26));
        ProgressPipeSend(message.data(), message.size());
    }
    std::string first = readAll();
    ASSERT_GT(first.size(), 0u);

    // Once the client reads again, a new message must not be glued onto a cut one.
    const std::string later(10, 'z');
    ProgressPipeSend(later.data(), later.size());
    std::string second = readAll();
    close(client);
    if (first.size() % size != 0)
        EXPECT_EQ(second, "") << "a message followed one cut at " << first.size() % size << " bytes";
    else
        EXPECT_EQ(second, later);
}

TEST(ProgressPipe, ASecondCopyRunsWithoutThePipeAndLeavesTheFirstOneItsSocket)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    PipeServer firstCopy;
    ASSERT_TRUE(firstCopy.Create(path));

    EXPECT_FALSE(CreateProgressPipe(path));
    for (int i = 0; i < 3; ++i)
        ServeProgressPipeOnce(0);
    CloseProgressPipe();
    int client = ConnectClient(path);
    EXPECT_GE(client, 0) << "the first copy still serves its pipe";
    EXPECT_TRUE(firstCopy.Connect());
    close(client);
}

// A copy that found the pipe held does not keep asking for it (it would wake every second
// for its whole life): the pipe stays the first copy's, and when that one ends nobody's.
TEST(ProgressPipe, ASecondCopyDoesNotAskAgainForAPipeAnotherCopyHeld)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    {
        PipeServer firstCopy;
        ASSERT_TRUE(firstCopy.Create(path));
        EXPECT_FALSE(CreateProgressPipe(path));
    }
    ASSERT_FALSE(std::filesystem::exists(path)) << "the first copy has ended";
    for (int i = 0; i < 3; ++i)
        ServeProgressPipeOnce(0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the second copy asked for the pipe again";
    CloseProgressPipe();
}

TEST(ProgressPipe, ClosingAtTheEndRemovesTheSocket)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    ASSERT_TRUE(CreateProgressPipe(path));
    ASSERT_TRUE(std::filesystem::exists(path));
    CloseProgressPipe();
    ServeProgressPipeOnce(0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The client is not meant to write. A few stray bytes are thrown away and it stays served; one
// that keeps writing (a garbage source, /dev/zero) is dropped, so it cannot keep the main thread
// busy, and the next client gets in.
TEST(ProgressPipe, AClientThatFloodsThePipeIsDroppedAndAStrayByteIsNot)
{
    ScratchDir dir("vrpipe");
    std::string path = dir.Path() + "/VRXFER";
    ServerThread server(path);
    int quiet = ConnectWithin(path, 2);
    ASSERT_GE(quiet, 0);
    ASSERT_TRUE(WaitFor([] { return PipeConnected.load() == 1; }, 2000));
    ASSERT_EQ(write(quiet, "xyz", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProgressPipeSend("R", 1);
    char got = 0;
    ASSERT_EQ(read(quiet, &got, 1), 1) << "a stray write does not cost the client its messages";
    EXPECT_EQ(got, 'R');
    close(quiet);
    ASSERT_TRUE(WaitFor([] { return PipeConnected.load() == 0; }, 3000));

    int flood = ConnectWithin(path, 3);
    ASSERT_GE(flood, 0);
    ASSERT_TRUE(WaitFor([] { return PipeConnected.load() == 1; }, 2000));
    const std::vector<char> zeros(65536, 0);
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
        long n = send(flood, zeros.data(), zeros.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN)
            dropped = true;
        else if (n < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(flood);
    EXPECT_TRUE(dropped);
    int next = ConnectWithin(path, 3);
    EXPECT_GE(next, 0);
    if (next >= 0)
        close(next);
}
