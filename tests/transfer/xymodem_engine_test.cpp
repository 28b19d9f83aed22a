// XMODEM and YMODEM against the engine itself through a faulty relay, into the ZMODEM
// receiver, and against scripted peers: a YMODEM-G receiver and a sender of hostile block 0s.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "socket_pair.h"
#include "relay.h"
#include "transfer/crc.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"

namespace {
struct SendArgs {
    int fd;
    int type;
    std::string list;
};

// Runs as the child process. The engine's send result becomes the exit status that WaitPeer
// reports.
int SendInChild(void *p)
{
    auto *a = static_cast<SendArgs *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    return XferRecoveryPoint(EngineSend, a->type, a->list.c_str());
}

// Raw line access for the scripted peers.
int ReadByte(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    uint8_t b;
    if (poll(&p, 1, ms) <= 0 || read(fd, &b, 1) != 1)
        return -1;
    return b;
}

// Throws away bytes until want arrives; it gives false once no byte comes for ms milliseconds.
bool WaitFor(int fd, int want, int ms = 20000)
{
    for (int c; (c = ReadByte(fd, ms)) >= 0;)
        if (c == want)
            return true;
    return false;
}

void Put(int fd, const std::string &s) { (void)!write(fd, s.data(), s.size()); }

// Data of up to 128 bytes makes a 128-byte block with SOH (0x01), and longer data makes a
// 1024-byte block with STX (0x02). resize pads with NULs, and would cut anything past 1024. The
// block number is followed by its complement (1 goes with 0xFE), and the CRC-16 goes high byte
// first.
std::string Block(int number, std::string data)
{
    size_t len = data.size() <= 128 ? 128 : 1024;
    data.resize(len, '\0');
    uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(data.data()), len);
    std::string b;
    b += char(len == 128 ? 0x01 : 0x02);
    b += char(number);
    b += char(255 - number);
    b += data;
    b += char(crc >> 8);
    b += char(crc & 0xFF);
    return b;
}

TEST(BlockEngine, ThroughAFaultyRelay)
{
    struct Case { int type; const char *what; };
    static const Case cases[] = {{XFER_XMODEM_1K, "XMODEM-1K"}, {XFER_YMODEM, "YMODEM"}};
    for (const Case &c : cases) {
        TempDir dir;
        std::string src = dir / "src", dl = dir / "dl";
        mkdir(src.c_str(), 0700);
        mkdir(dl.c_str(), 0700);
        std::string bytes = RandomBytes(48 * 1024 + 100, 17);
        WriteFile(src + "/f.bin", bytes);
        Pair receiverSide, senderSide;
        SendArgs args{senderSide.fd[1], c.type, src + "/f.bin"};
        pid_t child = RunInChild(SendInChild, &args);
        RelayFaults forward;
        // Damage is only put on the sender-to-receiver path; the replies pass through a relay with
        // default RelayFaults.
        forward.corruptRate = 6e-5;
        forward.dropRate = 3e-5;
        forward.seed = 3;
        int result;
        long faults;
        {
            LineRelay relay(senderSide.fd[0], receiverSide.fd[1], forward, RelayFaults{});
            {
                EngineOnFd engine(receiverSide.fd[0], dl);
                result = XferRecoveryPoint(EngineReceive, c.type, (dl + "/f.bin").c_str());
            }
            // The relay is stopped only after the child exits, so every byte the sender wrote has
            // been forwarded.
            EXPECT_EQ(WaitPeer(child, 300), 0) << c.what;
            relay.Stop();
            faults = relay.Corrupted() + relay.Dropped();
        }
        // At least one corrupted or dropped byte shows that the engine really had to recover.
        EXPECT_GT(faults, 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        std::string got = ReadFile(dl + "/f.bin");
        // YMODEM carries the size in block 0, so the file comes out exact. XMODEM carries no size,
        // so the last 100 bytes arrive in a 128-byte block and the padding stays: 48×1024 + 128
        // bytes.
        if (c.type == XFER_YMODEM)
            EXPECT_TRUE(got == bytes) << c.what;
        else
            EXPECT_TRUE(got.size() == 48 * 1024 + 128 && got.compare(0, bytes.size(), bytes) == 0) << c.what;
    }
}

TEST(BlockEngine, YmodemSendMeetsOurZmodemReceiver)
{
    TempDir dir;
    std::string src = dir / "src", dl = dir / "dl";
    mkdir(src.c_str(), 0700);
    mkdir(dl.c_str(), 0700);
    // The cases are an empty file, a name with a blank and content holding CAN and XON bytes, and
    // a 150,000-byte file that needs many blocks.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"with blanks.txt", "x\x18y\x11z"}, {"random.bin", RandomBytes(150000, 8)}};
    std::string list;
    for (auto &f : files) {
        WriteFile(src + "/" + f.first, f.second);
        list += "\"" + src + "/" + f.first + "\" ";
    }
    Pair line;
    SendArgs args{line.fd[1], XFER_YMODEM, list};
    pid_t child = RunInChild(SendInChild, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        // The receiver is started as ZMODEM while the sender speaks YMODEM, and every file must
        // still arrive whole.
        result = XferRecoveryPoint(EngineReceive, XFER_ZMODEM, "");
    }
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    for (auto &f : files)
        EXPECT_TRUE(FileExists(dl + "/" + f.first) && ReadFile(dl + "/" + f.first) == f.second) << f.first;
}

// A YMODEM-G receiver acknowledges nothing but EOT.
struct GArgs {
    int fd;
    std::string dir;
};

// For each file, it asks with G, reads block 0, asks with G again, and then takes blocks until
// EOT. It acknowledges only the EOT and then writes the file cut to the size that block 0 gave. A
// block 0 with an empty name ends the session with 0.
int StreamingReceiver(void *p)
{
    auto *a = static_cast<GArgs *>(p);
    int fd = a->fd;
    std::string data;
    for (;;) {
        Put(fd, "G");
        auto readBlock = [&](std::string &out) {
            // EOT (0x04) in place of a block start gives -2. STX means a 1024-byte block, and any
            // other byte is taken as the 128-byte kind.
            int first = ReadByte(fd, 20000);
            if (first == 0x04)
                return -2;
            size_t len = first == 0x02 ? 1024 : 128;
            std::string b(len + 4, '\0');
            for (size_t i = 0; i < b.size(); ++i) {
                int c = ReadByte(fd, 5000);
                if (c < 0)
                    return -1;
                b[i] = char(c);
            }
            // The CRC-16 taken over the data together with its two trailing check bytes is 0 only
            // when the block is intact. The block number and its complement are not checked.
            if (Crc16(reinterpret_cast<const uint8_t *>(b.data() + 2), len + 2) != 0)
                return -1;
            out = b.substr(2, len);
            return int(uint8_t(b[0]));
        };
        std::string zero;
        if (readBlock(zero) != 0)
            return 1;
        if (zero[0] == '\0')
            return 0;
        // The size is the decimal text after the name's NUL. atol stops at the first blank, so any
        // fields after the size are ignored.
        long size = std::atol(zero.c_str() + std::strlen(zero.c_str()) + 1);
        Put(fd, "G");
        std::string file, blk;
        int r;
        while ((r = readBlock(blk)) >= 0)
            file += blk;
        if (r != -2)
            return 2;
        Put(fd, "\x06");
        // Cuts off the padding of the last block, so the file ends at exactly the announced size.
        file.resize(size_t(size));
        WriteFile(a->dir + "/" + zero.c_str(), file);
    }
}

TEST(BlockEngine, YmodemGStreamsWithoutWaitingForAcks)
{
    TempDir dir;
    std::string src = dir / "src", dst = dir / "dst";
    mkdir(src.c_str(), 0700);
    mkdir(dst.c_str(), 0700);
    std::string bytes = RandomBytes(100000, 5);
    WriteFile(src + "/g.bin", bytes);
    WriteFile(src + "/tiny", "t");
    Pair line;
    GArgs args{line.fd[1], dst};
    pid_t child = RunInChild(StreamingReceiver, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dst);
        result = XferRecoveryPoint(EngineSend, XFER_YMODEM_G, (src + "/g.bin " + src + "/tiny").c_str());
    }
    EXPECT_EQ(WaitPeer(child, 60), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadFile(dst + "/g.bin") == bytes);
    EXPECT_EQ(ReadFile(dst + "/tiny"), "t");
}

struct HostileArgs {
    int fd;
    std::vector<std::string> blockZeros;
};

// For each block 0: it waits for C, sends block 0, then waits for ACK and C. Next it sends one
// data block, waits for ACK, sends EOT and waits for ACK. A final empty block 0 ends the batch.
// Each return value from 1 to 6 names the step that failed.
int HostileSender(void *p)
{
    auto *a = static_cast<HostileArgs *>(p);
    int fd = a->fd;
    std::string data = "hello";
    for (const std::string &zero : a->blockZeros) {
        if (!WaitFor(fd, 'C'))
            return 1;
        Put(fd, Block(0, zero));
        if (!WaitFor(fd, 0x06) || !WaitFor(fd, 'C'))
            return 2;
        // "hello" plus 123 SUB bytes (0x1A) makes exactly one 128-byte block.
        Put(fd, Block(1, data + std::string(123, '\x1a')));
        if (!WaitFor(fd, 0x06))
            return 3;
        Put(fd, "\x04");
        if (!WaitFor(fd, 0x06))
            return 4;
    }
    if (!WaitFor(fd, 'C'))
        return 5;
    Put(fd, Block(0, ""));
    return WaitFor(fd, 0x06) ? 0 : 6;
}

std::string Zero(const std::string &name, const std::string &info)
{
    return name + std::string(1, '\0') + info;
}

TEST(BlockEngine, HostileBlockZeroStaysInTheDownloadDirectory)
{
    TempDir dir;
    std::string dl = dir / "dl";
    mkdir(dl.c_str(), 0700);
    WriteFile(dir / "outside.txt", "mine");
    // A link in the download directory points outside it. Receiving link.txt must not write
    // through the link.
    ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (dl + "/link.txt").c_str()), 0);
    // With umask 022, a requested mode of 104777 must end as 0755: the setuid bit is dropped and
    // group and other write are removed.
    mode_t oldMask = umask(022);
    HostileArgs args;
    args.blockZeros = {
        Zero("../../up.txt", "5"),
        Zero("/etc/vr-passwd", "5"),
        Zero("huge.bin", "99999999999999999999999999 0 0"),
        Zero("neg.bin", "-7"),
        Zero("garbage.bin", "zz\x01\xff 12"),
        Zero("ctl\x01\x1b[2J.txt", "5"),
        Zero("mode.sh", "5 0 104777"),
        Zero("link.txt", "5"),
        std::string(128, 'A'),
    };
    Pair line;
    args.fd = line.fd[1];
    pid_t child = RunInChild(HostileSender, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_YMODEM, "");
    }
    umask(oldMask);
    EXPECT_EQ(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 0);
    // The directory must end up with these names. Leading path parts are stripped (up.txt,
    // vr-passwd) and control bytes become '_'. link.txt is stored as link.tx0 beside the existing
    // link. The 128 'A' name, sent without a NUL, is stored as 128 'a'.
    std::vector<std::string> expect = {std::string(128, 'a'), "ctl__[2J.txt", "garbage.bin", "huge.bin", "link.tx0",
                                       "link.txt", "mode.sh", "neg.bin", "up.txt", "vr-passwd"};
    EXPECT_EQ(ListDir(dl), expect);
    // Nothing is created outside dl, and outside.txt keeps its contents.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"dl", "outside.txt"}));
    EXPECT_EQ(ReadFile(dir / "outside.txt"), "mine");
    EXPECT_EQ(ReadFile(dl + "/up.txt"), "hello");
    EXPECT_EQ(ReadFile(dl + "/link.tx0"), "hello");
    // Sizes that cannot be trusted (huge, garbage, negative) are no size: what came is written.
    EXPECT_EQ(ReadFile(dl + "/huge.bin"), "hello" + std::string(123, '\x1a'));
    EXPECT_EQ(ReadFile(dl + "/garbage.bin"), "hello" + std::string(123, '\x1a'));
    EXPECT_EQ(ReadFile(dl + "/neg.bin"), "hello" + std::string(123, '\x1a'));
    struct stat st;
    ASSERT_EQ(stat((dl + "/mode.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(BlockEngine, BlockZeroNamingNothingUsableEndsTheReceive)
{
    TempDir dir;
    std::string dl = dir / "dl";
    mkdir(dl.c_str(), 0700);
    HostileArgs args;
    // Only "..", which leaves no usable name: the receive ends with 128, the sender fails for lack
    // of an ACK, and nothing is written.
    args.blockZeros = {Zero("..", "5")};
    Pair line;
    args.fd = line.fd[1];
    pid_t child = RunInChild(HostileSender, &args);
    int result;
    {
        EngineOnFd engine(line.fd[0], dl);
        result = XferRecoveryPoint(EngineReceive, XFER_YMODEM, "");
    }
    EXPECT_NE(WaitPeer(child, 120), 0);
    EXPECT_EQ(result, 128);
    EXPECT_TRUE(ListDir(dl).empty());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"dl"});
}
}
