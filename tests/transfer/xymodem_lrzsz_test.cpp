// XMODEM and YMODEM against lrzsz's sx/rx and sb/rb over a pty pair, both directions, every
// protocol code; files compared byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"
#include "transfer/engine.h"
#include "transfer/line_io.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
// An lrzsz receiver reads the pty and answers through a pipe. At exit it flushes its terminal
// both ways, which on a pty can swallow its last answer before we read it; a real line would
// have carried it long before. Its input side stays a pty, so its purges act as on a line.
class ReceiverPeer {
public:
    ReceiverPeer(const std::vector<std::string> &argv, const std::string &cwd)
    {
        int out[2];
        // One end of this socket pair goes to the engine as its line (EngineFd), and the bridge
        // thread owns the other end; the receiver never sees the socket, only the pty slave as
        // input and the pipe as output.
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, engine_);
        (void)!pipe2(out, O_CLOEXEC);
        pid_ = SpawnPeer(argv, pty_.slave, out[1], cwd);
        // The parent's copy of the write end must be closed, or the pipe never reports hang-up
        // when the receiver exits and the bridge's drain branch below never runs.
        close(out[1]);
        answers_ = out[0];
        // The thread starts last, once every descriptor it polls is open.
        bridge_ = std::thread([this] { Bridge(); });
    }
    ~ReceiverPeer()
    {
        // The bridge polls with a 50 ms timeout, so it sees stop_ within that time and the join
        // does not hang.
        stop_ = true;
        bridge_.join();
        close(answers_);
        close(engine_[0]);
        close(engine_[1]);
    }
    int EngineFd() const { return engine_[0]; }
    // The first byte the engine sent the receiver: the first block's header.
    int FirstByte() const { return firstByte_; }
    int Wait(int seconds) { return WaitPeer(pid_, seconds); }

private:
    // Copies engine bytes into the pty master, where the receiver reads them on the slave, and
    // copies the receiver's pipe output back to the engine, until stop_ is set.
    void Bridge()
    {
        char buf[16384];
        while (!stop_) {
            pollfd p[2] = {{engine_[1], POLLIN, 0}, {answers_, POLLIN, 0}};
            // On a timeout or an error nothing is read; the loop just checks stop_ again.
            if (poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                ssize_t n = read(engine_[1], buf, sizeof buf);
                if (n > 0) {
                    // Only the first non-empty read sets this, so later blocks never overwrite the
                    // first header byte.
                    if (firstByte_ < 0)
                        firstByte_ = static_cast<unsigned char>(buf[0]);
                    WriteAll(pty_.master, buf, size_t(n));
                }
            }
            if (p[1].revents & POLLIN) {
                ssize_t n = read(answers_, buf, sizeof buf);
                if (n > 0)
                    WriteAll(engine_[1], buf, size_t(n));
            }
            // Hang-up with nothing left to read means the receiver closed its output, normally by
            // exiting; any bytes the engine still sends would pile up in the pty unread.
            if ((p[1].revents & POLLHUP) && !(p[1].revents & POLLIN)) {
                // The receiver is gone; drain what it left unread so our writes never block.
                pollfd q{pty_.master, POLLIN, 0};
                while (poll(&q, 1, 0) > 0 && read(pty_.master, buf, sizeof buf) > 0) {
                }
                p[0].revents = 0;
                // The hang-up is reported on every poll from now on, so the short sleep keeps this
                // loop from spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    // Repeats partial writes until all n bytes are written; on an error or a zero-byte write it
    // gives up silently and drops the rest.
    static void WriteAll(int fd, const char *p, size_t n)
    {
        while (n > 0) {
            ssize_t w = write(fd, p, n);
            if (w <= 0)
                return;
            p += w;
            n -= size_t(w);
        }
    }

    PtyPair pty_;
    int engine_[2] = {-1, -1};
    int answers_ = -1;
    pid_t pid_ = -1;
    std::atomic<bool> stop_{false};
    // Atomic because the bridge thread writes it while the test thread reads it through FirstByte.
    std::atomic<int> firstByte_{-1};
    std::thread bridge_;
};

struct BatchFile {
    const char *name;
    std::string bytes;
};

// Three files: an empty one, one whose name has blanks and whose data holds control bytes, and one
// of 200 KiB plus 3 bytes, so its last block is partial. The tests call Batch again to check what
// arrived, so each call must give the same contents.
std::vector<BatchFile> Batch()
{
    return {
        {"empty.bin", ""},
        {"name with blanks.txt", "a name with blanks\r\n\x1a\x18\x18\x04\x01\x02"},
        {"random.bin", RandomBytes(200 * 1024 + 3, 21)},
    };
}

// XMODEM cannot carry the length: the last block may be filled up with Ctrl-Z, nothing else.
::testing::AssertionResult SameUpToPadding(const std::string &got, const std::string &sent)
{
    // The received data must begin with exactly the bytes that were sent.
    if (got.size() < sent.size() || got.compare(0, sent.size(), sent) != 0)
        return ::testing::AssertionFailure() << "data differ (" << got.size() << " vs " << sent.size() << " bytes)";
    // XMODEM only pads up to a block end, so the length must be a multiple of 128 and the padding
    // shorter than a 1K block. For 71757 bytes sent, 561 blocks of 128 give 71808 bytes (51 bytes
    // of padding); in 1K blocks only, 72704 bytes (947 bytes of padding). An empty file is allowed
    // only as an empty result.
    if (got.size() % 128 != 0 || got.size() - sent.size() >= 1024)
        return ::testing::AssertionFailure() << "padded to " << got.size() << " for " << sent.size();
    // Every byte past the sent data must be 0x1A.
    if (got.find_first_not_of('\x1a', sent.size()) != std::string::npos)
        return ::testing::AssertionFailure() << "padding is not Ctrl-Z";
    return ::testing::AssertionSuccess();
}

// type is the engine's protocol code, peer is the lrzsz command line without the file name, and
// what labels any failure.
struct XCase {
    int type;
    std::vector<std::string> peer;     // lrzsz program and options; the file name is added
    const char *what;
};

TEST(XmodemLrzsz, SxToOurReceiver)
{
    static const XCase cases[] = {
        {XFER_XMODEM_CHECKSUM, {"sx"}, "checksum, 128"},
        {XFER_XMODEM_CHECKSUM, {"sx", "-k"}, "checksum, 1K blocks"},
        {XFER_XMODEM_CRC, {"sx"}, "CRC, 128"},
        {XFER_XMODEM_CRC, {"sx", "-k"}, "CRC, 1K blocks"},
        {XFER_XMODEM_1K, {"sx", "-k"}, "1K"},
    };
    // The length is not a multiple of 128 or 1024, so the final block is always padded.
    std::string bytes = RandomBytes(70 * 1024 + 77, 3);
    for (const XCase &c : cases) {
        TempDir dir;
        WriteFile(dir / "x.bin", bytes);
        std::vector<std::string> argv = c.peer;
        argv.insert(argv.end(), {"-q", "x.bin"});
        // A sending peer runs on the pty directly; only receivers need ReceiverPeer to route their
        // answers.
        PtyPair pty;
        pid_t sx = SpawnPeer(argv, pty.slave, dir.Path());
        int result;
        {
            // The engine lives only for the duration of the transfer, and is destroyed before the
            // peer is reaped and the file is checked.
            EngineOnFd engine(pty.master, dir.Path());
            result = XferRecoveryPoint(EngineReceive, c.type, (dir / "got.bin").c_str());
        }
        EXPECT_EQ(WaitPeer(sx, 120), 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(SameUpToPadding(ReadFile(dir / "got.bin"), bytes)) << c.what;
    }
}

TEST(XmodemLrzsz, OurSenderToRx)
{
    static const XCase cases[] = {
        {XFER_XMODEM_CHECKSUM, {"rx"}, "checksum"},
        {XFER_XMODEM_CHECKSUM, {"rx", "-c"}, "checksum sender asked for CRC"},
        {XFER_XMODEM_CRC, {"rx", "-c"}, "CRC"},
        {XFER_XMODEM_1K, {"rx", "-c"}, "1K"},
        // A receiver that starts with NAK gets the 8-bit sum, in 1K blocks for XMODEM-1K.
        {XFER_XMODEM_1K, {"rx"}, "1K to a checksum receiver"},
        {XFER_XMODEM_CRC, {"rx"}, "CRC sender to a checksum receiver"},
    };
    std::string bytes = RandomBytes(70 * 1024 + 77, 4);
    for (const XCase &c : cases) {
        TempDir dir;
        // Source and destination are separate directories, so the receiver's got.bin cannot
        // collide with the file being sent.
        std::string src = dir / "src", dst = dir / "dst";
        mkdir(src.c_str(), 0700);
        mkdir(dst.c_str(), 0700);
        WriteFile(src + "/x.bin", bytes);
        std::vector<std::string> argv = c.peer;
        argv.insert(argv.end(), {"-q", "got.bin"});
        ReceiverPeer rx(argv, dst);
        int result;
        {
            EngineOnFd engine(rx.EngineFd(), dst);
            // The send argument is a list of names that may be quoted; the name is quoted here
            // even though it contains no blanks.
            result = XferRecoveryPoint(EngineSend, c.type, ("\"" + src + "/x.bin\"").c_str());
        }
        EXPECT_EQ(rx.Wait(120), 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(SameUpToPadding(ReadFile(dst + "/got.bin"), bytes)) << c.what;
        // The receiver checked what it asked for; the blocks are 1K ones (STX) all the same.
        if (c.type == XFER_XMODEM_1K) {
            EXPECT_EQ(rx.FirstByte(), 0x02) << c.what;
        }
    }
}

// XMODEM-1K sends a tail of at most 896 bytes in 128-byte blocks.
TEST(XmodemLrzsz, OneKTailsGoInShortBlocks)
{
    // A tail of 896 bytes or fewer goes out as 128-byte blocks; a longer tail takes a full 1K
    // block. So 1000 and 900 arrive as 1024 bytes, 896 arrives as seven blocks (896 bytes), 2000
    // arrives as 1024 + 1024, 1 arrives as one 128-byte block, and an empty file arrives empty.
    struct Size { size_t sent, arrives; };
    static const Size sizes[] = {{1000, 1024}, {900, 1024}, {896, 896}, {2000, 2048}, {0, 0}, {1, 128}};
    for (const Size &s : sizes) {
        TempDir dir;
        WriteFile(dir / "x.bin", RandomBytes(s.sent, 9));
        ReceiverPeer rx({"rx", "-q", "-c", "got.bin"}, dir.Path());
        int result;
        {
            EngineOnFd engine(rx.EngineFd(), dir.Path());
            result = XferRecoveryPoint(EngineSend, XFER_XMODEM_1K, (dir / "x.bin").c_str());
        }
        EXPECT_EQ(rx.Wait(120), 0) << s.sent;
        EXPECT_EQ(result, 0) << s.sent;
        std::string got = ReadFile(dir / "got.bin");
        EXPECT_EQ(got.size(), s.arrives) << s.sent;
        // Compared with the file as read back, so the check does not depend on RandomBytes giving
        // the same bytes again.
        EXPECT_TRUE(SameUpToPadding(got, ReadFile(dir / "x.bin"))) << s.sent;
    }
}

struct YCase {
    int type;
    std::vector<std::string> peer;
    const char *what;
};

TEST(YmodemLrzsz, SbToOurReceiver)
{
    static const YCase cases[] = {
        {XFER_YMODEM, {"sb"}, "YMODEM"},
        {XFER_YMODEM, {"sb", "-k"}, "YMODEM, sender asked for 1K"},
        {XFER_YMODEM_G, {"sb"}, "YMODEM-G receives as YMODEM"},
    };
    for (const YCase &c : cases) {
        TempDir dir;
        std::string src = dir / "src", dl = dir / "dl";
        mkdir(src.c_str(), 0700);
        mkdir(dl.c_str(), 0700);
        std::vector<std::string> argv = c.peer;
        argv.push_back("-q");
        // Names are given relative to src, because sb runs in src; the engine writes what it
        // receives into dl, its own directory.
        for (const BatchFile &f : Batch()) {
            WriteFile(src + "/" + f.name, f.bytes);
            argv.push_back(f.name);
        }
        PtyPair pty;
        pid_t sb = SpawnPeer(argv, pty.slave, src);
        int result;
        {
            EngineOnFd engine(pty.master, dl);
            // The empty name leaves the file names to the batch headers the sender transmits.
            result = XferRecoveryPoint(EngineReceive, c.type, "");
        }
        EXPECT_EQ(WaitPeer(sb, 120), 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        for (const BatchFile &f : Batch())
            EXPECT_TRUE(FileExists(dl + "/" + f.name) && ReadFile(dl + "/" + f.name) == f.bytes)
                << c.what << ": " << f.name;
        // The sender's time comes along.
        struct stat a, b;
        ASSERT_EQ(stat((src + "/random.bin").c_str(), &a), 0);
        ASSERT_EQ(stat((dl + "/random.bin").c_str(), &b), 0);
        EXPECT_EQ(a.st_mtime, b.st_mtime) << c.what;
    }
}

TEST(YmodemLrzsz, OurSenderToRbAndRz)
{
    static const YCase cases[] = {
        {XFER_YMODEM, {"rb"}, "YMODEM to rb"},
        {XFER_YMODEM_G, {"rb"}, "YMODEM-G to rb, which asks for acknowledged blocks"},
        {XFER_YMODEM, {"rz"}, "YMODEM meets a ZMODEM receiver"},
        {XFER_YMODEM_G, {"rz"}, "YMODEM-G meets a ZMODEM receiver"},
    };
    for (const YCase &c : cases) {
        TempDir dir;
        std::string src = dir / "src", dst = dir / "dst";
        mkdir(src.c_str(), 0700);
        mkdir(dst.c_str(), 0700);
        // Full paths, each quoted so the name with blanks stays in one piece, separated by spaces
        // (with one trailing space).
        std::string list;
        for (const BatchFile &f : Batch()) {
            WriteFile(src + "/" + f.name, f.bytes);
            list += "\"" + src + "/" + f.name + "\" ";
        }
        std::vector<std::string> argv = c.peer;
        argv.push_back("-q");
        ReceiverPeer peer(argv, dst);
        int result;
        {
            EngineOnFd engine(peer.EngineFd(), dst);
            result = XferRecoveryPoint(EngineSend, c.type, list.c_str());
        }
        EXPECT_EQ(peer.Wait(120), 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        for (const BatchFile &f : Batch())
            EXPECT_TRUE(FileExists(dst + "/" + f.name) && ReadFile(dst + "/" + f.name) == f.bytes)
                << c.what << ": " << f.name;
    }
}

// ESC once the transfer is well under way.
int PeekEscOnceReceived() { return Xs.bytesWritten > 200000 ? 0x011B : 0; }
// Same trigger as PeekEscOnceReceived, but counted on what the line has sent, for a transfer in
// which the engine is the sender.
int PeekEscOnceSent() { return LineTotalSent() > 200000 ? 0x011B : 0; }
// Called only after a peek reported a key, and always gives the same key code.
int ReadEsc() { return 0x011B; }

TEST(BlockLrzsz, EscapeCancelsOurYmodemReceive)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    // 4 MiB is far past the 200000-byte trigger, so the cancel comes while the transfer is still
    // running.
    WriteFile(src + "/big.bin", RandomBytes(4 * 1024 * 1024, 6));
    PtyPair pty;
    pid_t sb = SpawnPeer({"sb", "-q", "big.bin"}, pty.slave, src);
    // Static, because the engine keeps the pointer until it is set back to nullptr below.
    static const XferKeyboardOps esc = {PeekEscOnceReceived, ReadEsc};
    XferSetKeyboard(&esc);
    int result;
    {
        EngineOnFd engine(pty.master, dl);
        result = XferRecoveryPoint(EngineReceive, XFER_YMODEM, "");
    }
    // Cleared so that later tests do not see a key press.
    XferSetKeyboard(nullptr);
    // 128 is the result of a transfer cancelled from the keyboard, in this test and in the send
    // test below.
    EXPECT_EQ(result, 128);
    // The cancel reached the sender: it gives up instead of waiting.
    std::atomic<bool> senderGone{false};
    // The sender may keep writing into the pty while it gives up; reading the master keeps those
    // writes from blocking, so it can exit.
    std::thread drain([&] {
        char buf[65536];
        pollfd p{pty.master, POLLIN, 0};
        // Stops once the sender has been reaped, or if poll fails.
        while (!senderGone && poll(&p, 1, 50) >= 0)
            if (p.revents & POLLIN)
                (void)!read(pty.master, buf, sizeof buf);
    });
    int status = WaitPeer(sb, 60);
    senderGone = true;
    drain.join();
    // -1 is ruled out as a failure of the wait, and 0 as a normal exit: the sender must have ended
    // because of the cancel.
    EXPECT_NE(status, -1);
    EXPECT_NE(status, 0);
    EXPECT_EQ(Xs.outFile, nullptr);
    // What arrived before the cancel is kept.
    std::string got = ReadFile(dl + "/big.bin");
    // More than the 200000 bytes seen before the trigger fired, and less than the whole file.
    EXPECT_GT(got.size(), 200000u);
    EXPECT_LT(got.size(), 4u * 1024 * 1024);
}

TEST(BlockLrzsz, EscapeCancelsOurXmodemSend)
{
    TempDir dir;
    std::string src = dir / "src", dst = dir / "dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    WriteFile(src + "/big.bin", RandomBytes(4 * 1024 * 1024, 7));
    ReceiverPeer rx({"rx", "-q", "-c", "got.bin"}, dst);
    static const XferKeyboardOps esc = {PeekEscOnceSent, ReadEsc};
    XferSetKeyboard(&esc);
    int result;
    {
        EngineOnFd engine(rx.EngineFd(), dst);
        result = XferRecoveryPoint(EngineSend, XFER_XMODEM_1K, (src + "/big.bin").c_str());
    }
    XferSetKeyboard(nullptr);
    EXPECT_EQ(result, 128);
    // The input file is cleared after the cancel, in the same way as the output file in the
    // receive test.
    EXPECT_EQ(Xs.inFile, nullptr);
    // rx gives up: at once on the cancel, or after its own retries when a purge ate the CANs.
    int status = rx.Wait(120);
    EXPECT_NE(status, -1);
    EXPECT_NE(status, 0);
    // The file to send is only read.
    EXPECT_EQ(ReadFile(src + "/big.bin").size(), 4u * 1024 * 1024);
}
}
