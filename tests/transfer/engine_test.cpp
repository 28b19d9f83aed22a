// The engine against itself (a second process), through a faulty relay, a cancel from the
// keyboard, and a scripted sender offering hostile names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "harness.h"
#include "socket_pair.h"
#include "relay.h"
#include "services/usage_log.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"
#include "transfer/zframe.h"

namespace {
// Arguments handed to the child process: the child's end of the line and the list of quoted paths
// to send.
struct SenderArgs {
    int fd;
    std::string list;
};

// Runs in the child created by RunInChild. The download directory "/nonexistent" is never used
// because this side only sends, and the return value of XferRecoveryPoint is what WaitPeer later
// reports for the child.
int SendInChild(void *p)
{
    auto *a = static_cast<SenderArgs *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    return XferRecoveryPoint(EngineSend, XFER_ZMODEM, a->list.c_str());
}

// Writes four test files into src and appends each quoted path plus a space to list, so a name
// with a space ("all bytes.bin") still reaches the sender as one path. The files are text with CR
// LF, '@' and a 0x1A byte, a random file of 300 KB + 17 bytes, an empty file, and a 4096-byte
// file.
void MakeFiles(const std::string &src, std::string &list, std::vector<std::pair<std::string, std::string>> &files)
{
    files = {
        {"text.txt", "line one\r\nline two @\r\n\x1a tail"},
        {"random.bin", RandomBytes(300 * 1024 + 17, 11)},
        {"empty", ""},
        {"all bytes.bin", ""},
    };
    // i & 0xFF cycles through 0..255, so each of the 256 byte values appears 16 times in the 4096
    // bytes.
    for (int i = 0; i < 4096; ++i)
        files[3].second += char(i & 0xFF);
    for (auto &f : files) {
        WriteFile(src + "/" + f.first, f.second);
        list += "\"" + src + "/" + f.first + "\" ";
    }
}

// The engine sends from a child process over one end of line while this process receives into dl.
// Every file must arrive byte for byte.
TEST(ZmodemEngine, EngineToEngine)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    std::string list;
    std::vector<std::pair<std::string, std::string>> files;
    MakeFiles(src, list, files);

    Pair line;
    SenderArgs args{line.fd[1], list};
    pid_t child = RunInChild(SendInChild, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    for (auto &f : files)
        EXPECT_TRUE(ReadFile(dl + "/" + f.first) == f.second) << f.first;
    // Sent as mode 600 with the file's time.
    struct stat st;
    ASSERT_EQ(stat((dl + "/random.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    struct stat orig;
    ASSERT_EQ(stat((src + "/random.bin").c_str(), &orig), 0);
    EXPECT_EQ(st.st_mtime, orig.st_mtime);
}

// The relay sits between the two pairs. Sender-to-receiver traffic is corrupted, dropped and
// duplicated; the way back is only corrupted, at a higher rate of 1e-3. Fixed seeds make every run
// meet the same faults.
TEST(ZmodemEngine, ThroughAFaultyRelay)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    std::string list;
    std::vector<std::pair<std::string, std::string>> files;
    MakeFiles(src, list, files);

    Pair receiverSide, senderSide;
    SenderArgs args{senderSide.fd[1], list};
    pid_t child = RunInChild(SendInChild, &args);
    RelayFaults forward;
    forward.corruptRate = 2e-5;
    forward.dropRate = 1e-5;
    forward.duplicateRate = 1e-5;
    forward.seed = 5;
    RelayFaults backward;
    backward.corruptRate = 1e-3;
    backward.seed = 9;
    int result;
    {
        LineRelay relay(senderSide.fd[0], receiverSide.fd[1], forward, backward);
        {
            EngineOnFd engine(receiverSide.fd[0], dl);
            result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
        }
        // The child is awaited while the relay still forwards, so its last exchange can pass. The
        // fault counts are read only after Stop.
        EXPECT_EQ(WaitPeer(child, 300), 0);
        relay.Stop();
        // At least one fault must have hit, or the run would prove nothing about recovery.
        EXPECT_GT(relay.Corrupted() + relay.Dropped() + relay.Duplicated(), 0);
    }
    EXPECT_EQ(result, 0);
    for (auto &f : files)
        EXPECT_TRUE(ReadFile(dl + "/" + f.first) == f.second) << f.first;
}

// ESC arrives once the receiver has stored some data.
int PeekEscLate() { return Xs.bytesWritten > 300000 ? 0x011B : 0; }
// Always answers with the same key. PeekEscLate alone decides when a key is seen.
int ReadEsc() { return 0x011B; }
const XferKeyboardOps escKeyboard = {PeekEscLate, ReadEsc};

// The file is 20 MB so that sz is still sending when the receiver passes 300000 written bytes and
// the key arrives. The usage log is opened so the test can check what the session wrote about the
// failure.
TEST(ZmodemEngine, EscapeCancelsAReceive)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    WriteFile(src + "/big.bin", RandomBytes(20 * 1024 * 1024, 3));
    ASSERT_TRUE(LogOpen((dir / "usage.log").c_str(), "w"));

    PtyPair pty;
    pid_t sz = SpawnPeer({"sz", "-q", "big.bin"}, pty.slave, src);
    // Reset to nullptr after the run so that no later test meets the key.
    XferSetKeyboard(&escKeyboard);
    std::atomic<bool> senderGone{false};
    int result;
    {
        EngineOnFd engine(pty.master, dl);
        result = XferRunReceive(XFER_ZMODEM, dl.c_str(), "Zmodem");
    }
    XferSetKeyboard(nullptr);
    LogClose();
    EXPECT_NE(result, 0);
    // The cancel reached the sender: it gives up instead of hanging. The session's port
    // reader goes on taking what arrives meanwhile; so does this loop.
    std::thread drain([&] {
        // The loop drains the pty master until the sender is gone. poll times out every 50 ms so
        // the loop rechecks senderGone.
        char buf[65536];
        pollfd p{pty.master, POLLIN, 0};
        while (!senderGone && poll(&p, 1, 50) >= 0)
            if (p.revents & POLLIN)
                (void)!read(pty.master, buf, sizeof buf);
    });
    // Only requires that sz exits within 60 s; its exit status is not checked, since it is
    // expected to give up.
    EXPECT_NE(WaitPeer(sz, 60), -1);
    senderGone = true;
    drain.join();
    // After the cancel, the received file must no longer be held open.
    EXPECT_EQ(Xs.outFile, nullptr);
    std::string log = ReadFile(dir / "usage.log");
    EXPECT_NE(log.find("| File(s) " + dl + " received using Zmodem protocol"), std::string::npos) << log;
    EXPECT_NE(log.find("| Receiving file:"), std::string::npos) << log;
    EXPECT_NE(log.find("| Error returned from external protocol receiving file(s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("received successfully"), std::string::npos) << log;
    // What arrived before the cancel is kept.
    EXPECT_GT(ReadFile(dl + "/big.bin").size(), 0u);
}

// The termination signal arrives while data flows.
bool terminateSent = false;
// Sets XferTerminateRequested once, as a signal handler would, after 300000 bytes are written. It
// returns 0, so no key is ever reported.
int PeekTerminateLate()
{
    if (!terminateSent && Xs.bytesWritten > 300000) {
        terminateSent = true;
        XferTerminateRequested = 1;
    }
    return 0;
}
const XferKeyboardOps terminateKeyboard = {PeekTerminateLate, ReadEsc};

TEST(ZmodemEngine, TerminationSignalEndsAReceive)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    WriteFile(src + "/big.bin", RandomBytes(8 * 1024 * 1024, 5));
    ASSERT_TRUE(LogOpen((dir / "usage.log").c_str(), "w"));
    PtyPair pty;
    pid_t sz = SpawnPeer({"sz", "-q", "big.bin"}, pty.slave, src);
    // A global, so it is cleared before each run of the test.
    terminateSent = false;
    XferSetKeyboard(&terminateKeyboard);
    std::atomic<bool> senderGone{false};
    int result;
    {
        EngineOnFd engine(pty.master, dl);
        result = XferRunReceive(XFER_ZMODEM, dl.c_str(), "Zmodem");
    }
    XferSetKeyboard(nullptr);
    LogClose();
    EXPECT_NE(result, 0);
    // The flag has to be cleared again once the receive has acted on it.
    EXPECT_EQ(XferTerminateRequested.load(), 0);
    std::thread drain([&] {
        char buf[65536];
        pollfd p{pty.master, POLLIN, 0};
        while (!senderGone && poll(&p, 1, 50) >= 0)
            if (p.revents & POLLIN)
                (void)!read(pty.master, buf, sizeof buf);
    });
    EXPECT_NE(WaitPeer(sz, 60), -1);
    senderGone = true;
    drain.join();
    std::string log = ReadFile(dir / "usage.log");
    EXPECT_NE(log.find("| ERROR!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("| Error returned from external protocol receiving file(s)"), std::string::npos) << log;
}

// A sender that offers whatever names it is given.
struct Offer {
    std::string name;        // may hold NULs: name, 0, information
    int management;
};

struct ScriptArgs {
    int fd;
    std::vector<Offer> offers;
};

// Waits through up to seven headers for ZRINIT, then offers each entry in turn. An offer is
// repeated until the receiver answers with ZSKIP, or with ZRPOS followed by the data and ZRINIT.
// Return codes 1 to 5 name the step that failed, and 4 means the receiver cancelled.
int ScriptedSender(void *p)
{
    auto *a = static_cast<ScriptArgs *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    XferResetState();
    Xs.rxTimeout = 100;
    Xs.crc32InUse = true;
    try {
        uint8_t h[4] = {0, 0, 0, 0};
        for (int i = 0; ReceiveHeader(h) != ZRINIT; ++i)
            if (i > 5)
                return 1;
        for (const Offer &o : a->offers) {
            bool done = false;
            while (!done) {
                uint8_t f[4] = {0, 0, 0, 0};
                // The management value goes into ZF1 of the ZFILE header.
                f[ZF1] = uint8_t(o.management);
                SendBinaryHeader(ZFILE, f);
                // size() + 1 also sends the NUL that std::string keeps after its contents, ending
                // the name or its information.
                SendSubpacket(reinterpret_cast<const uint8_t *>(o.name.data()), o.name.size() + 1, ZCRCW);
                int r, tries = 0;
                do
                    r = ReceiveHeader(h);
                while (r != ZRPOS && r != ZSKIP && r != ZRINIT && r != ZTIMEOUT && ++tries < 10);
                if (r == ZTIMEOUT)
                    return 2;
                if (r == ZSKIP)
                    done = true;
                if (r == ZRPOS) {
                    uint8_t pos[4];
                    StoreHeaderPos(pos, 0);
                    SendBinaryHeader(ZDATA, pos);
                    // Each accepted offer receives the same 5 bytes, which matches the length "5"
                    // in the information.
                    SendSubpacket(reinterpret_cast<const uint8_t *>("hello"), 5, ZCRCE);
                    StoreHeaderPos(pos, 5);
                    SendBinaryHeader(ZEOF, pos);
                    for (int i = 0; (r = ReceiveHeader(h)) != ZRINIT; ++i)
                        if (r == ZTIMEOUT || i > 10)
                            return 3;
                    done = true;
                }
            }
        }
        uint8_t z[4] = {0, 0, 0, 0};
        SendHexHeader(ZFIN, z);
        for (int i = 0; ReceiveHeader(h) != ZFIN; ++i)
            if (i > 5)
                return 5;
        LineSendBlock(reinterpret_cast<const uint8_t *>("OO"), 2);
        LineFlushOutput();
    } catch (const XferCancelled &) {
        return 4;
    }
    return 0;
}

// Joins name and information with one NUL, as the ZFILE subpacket carries them.
std::string WithInfo(const std::string &name, const std::string &info)
{
    return name + std::string(1, '\0') + info;
}

TEST(ZmodemEngine, HostileNamesStayInTheDownloadDirectory)
{
    TempDir dir;
    std::string dl = dir / "dl";
    mkdir(dl.c_str(), 0700);
    WriteFile(dl + "/keep.txt", "mine");
    // A fixed umask makes the mode check on mode6.sh give the same result everywhere.
    mode_t oldMask = umask(022);

    ScriptArgs args;
    args.offers = {
        {WithInfo("../escape1.txt", "5"), 0},
        {WithInfo("/tmp/vr-abs2.txt", "5"), 0},
        {WithInfo("..\\..\\win3.txt", "5"), 0},
        {WithInfo("sub/../../up4.txt", "5"), 0},
        {WithInfo("ctl\x01\x1b[5.txt", "5"), 0},
        {WithInfo("..", "5"), 0},
        {WithInfo(".", "5"), 0},
        {WithInfo("dir/", "5"), 0},
        {WithInfo("mode6.sh", "5 0 104777"), 0},
        {"DIR/FILE.", 0},
        {WithInfo("keep.txt", "5"), 7},
        {WithInfo("../../dl/keep.txt", "5"), 0},
        {WithInfo(".bashrc", "5"), 0},
        {WithInfo("sub/.profile", "5"), 0},
    };
    Pair line;
    args.fd = line.fd[1];
    pid_t child = RunInChild(ScriptedSender, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    umask(oldMask);
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    // A leading dot would make a hidden file the user does not see arrive.
    std::vector<std::string> expect = {"DIR_FILE", "abs2.txt", "ctl__[5.txt", "escape1.txt", "keep.tx0",
                                       "keep.txt", "mode6.sh", "up4.txt", "win3.txt", "_bashrc",
                                       "_profile"};
    // The absolute offer keeps its whole last component, "vr-abs2.txt".
    expect[1] = "vr-abs2.txt";
    // Sorted so that the list can be compared with the directory listing.
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(ListDir(dl), expect);
    // Nothing may appear beside dl in the temporary directory.
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"dl"});
    // The absolute path is not followed outside the download directory.
    EXPECT_FALSE(FileExists("/tmp/vr-abs2.txt"));
    EXPECT_EQ(ReadFile(dl + "/keep.txt"), "mine");
    EXPECT_EQ(ReadFile(dl + "/escape1.txt"), "hello");
    struct stat st;
    ASSERT_EQ(stat((dl + "/mode6.sh").c_str(), &st), 0);
    // The offered mode 104777 arrives as 0755 under the umask of 022 set above.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}
}
