// The watch for a vanished serial device inside the program's own process, so that the
// ThreadSanitizer build (test_port_tsan) sees the watching thread beside the reader thread and
// the user's port operations: a pty behind a link goes away and a new one appears at the link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/raw_pty.h"
#include "../support/scratch_dir.h"
#include "fake_port.h"
#include "line_peer.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> Returns{0};
void CountReturn(const char *) { ++Returns; }

// A pty pair whose slave is reached through `link`, put in place in one rename so that the
// watch sees the name appear whole (as udev makes a by-id link).
struct LinkedPty {
    int master = -1, slave = -1;
    std::string path;
    LinkedPty(const std::string &link)
    {
        EXPECT_TRUE(OpenRawPty(master, slave, path));
        const std::string temporary = link + ".new";
        fs::remove(temporary);
        fs::create_symlink(path, temporary);
        fs::rename(temporary, link);
    }
    // Unplugged: both ends go, so the program's side reads a hang-up and the name dangles.
    void Close()
    {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
        master = slave = -1;
    }
    ~LinkedPty() { Close(); }
};

class DeviceReturn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLink();
        SerialBackend = &TermiosSerial;
        PortSleep = SleepMs;
        Config.RtsCts = 0;
        Config.Pacing = 0;
        Returns = 0;
        PortDeviceReturned = CountReturn;
        // A name of this process: the UUCP lock is taken by the link's name, and tests run
        // side by side must not share it.
        link = dir.Path() + "/ttyReturn" + std::to_string(getpid());
        setenv("VR_COM4", link.c_str(), 1);
    }
    void TearDown() override
    {
        StopPortReader();
        ResetLink();
        PortDeviceReturned = nullptr;
        unsetenv("VR_COM4");
    }
    ScratchDir dir{"vr-device-return-"};
    std::string link;
};

TEST_F(DeviceReturn, ALinkThatComesBackIsOpenedAgainAndCarriesData)
{
    auto first = std::make_unique<LinkedPty>(link);
    OpenPort(4, 38400, 0, 8, 1);
    ASSERT_EQ(CommPort.OpenNumber, 4) << PortOpenProblem();
    StartPortReader();
    ASSERT_TRUE(WritePeer(first->master, "before"));
    EXPECT_EQ(ReceiveFromLink(6), "before");

    for (int round = 0; round < 3; ++round) {
        first->Close();
        ASSERT_TRUE(Eventually([] { return CommPort.LineGone.load() == 1; })) << round;
        // The user may go through Port setup while the adapter is away.
        Config.RtsCts = 0;
        first = std::make_unique<LinkedPty>(link);
        ASSERT_TRUE(Eventually([&] { return Returns.load() == round + 1; })) << round;
        EXPECT_EQ(CommPort.LineGone.load(), 0);
        const std::string text = "after " + std::to_string(round);
        ASSERT_TRUE(WritePeer(first->master, text));
        EXPECT_EQ(ReceiveFromLink(text.size()), text) << round;
    }
}

// The user's port operations while the watch waits or reopens: nothing is opened twice, the
// watch ends with the port, and a closed port stays closed.
TEST_F(DeviceReturn, PortOperationsDuringTheWatchEndItCleanly)
{
    auto pty = std::make_unique<LinkedPty>(link);
    OpenPort(4, 38400, 0, 8, 1);
    ASSERT_EQ(CommPort.OpenNumber, 4) << PortOpenProblem();
    StartPortReader();
    for (int round = 0; round < 5; ++round) {
        pty->Close();
        ASSERT_TRUE(Eventually([] { return CommPort.LineGone.load() == 1; })) << round;
        pty = std::make_unique<LinkedPty>(link);
        // Races the watch's own reopening: either may open the device, never both.
        OpenPort(4, 19200, 0, 8, 1);
        ASSERT_TRUE(Eventually([] { return CommPort.LineGone.load() == 0; })) << round;
        const std::string text = "round " + std::to_string(round);
        ASSERT_TRUE(WritePeer(pty->master, text));
        EXPECT_EQ(ReceiveFromLink(text.size()), text) << round;
    }
    pty->Close();
    ASSERT_TRUE(Eventually([] { return CommPort.LineGone.load() == 1; }));
    ClosePort();
    const int before = Returns.load();
    pty = std::make_unique<LinkedPty>(link);
    // The close ended the watch (it joins its thread): nothing is left to open the port again.
    EXPECT_EQ(CommPort.OpenNumber.load(), 0);
    EXPECT_EQ(PortHandle(), -1);
    EXPECT_EQ(Returns.load(), before);
}

}  // namespace
