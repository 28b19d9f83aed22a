// The transfer window on the memory console and the messages on the progress pipe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "config/config_record.h"
#include "harness.h"
#include "platform/term/console_memory.h"
#include "screen/console.h"
#include "services/gates.h"
#include "services/progress_server.h"
#include "services/usage_log.h"
#include "transfer/line_io.h"
#include "transfer/xfer_files.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
// Assembles a little-endian 32-bit value. The top byte is widened to uint32_t before the shift by
// 24, so a byte of 0x80 or more does not shift into an int's sign bit. For example, the bytes 88
// 13 00 00 give 5000.
int32_t Le32(const std::string &s, size_t at)
{
    return int32_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24);
}

// Holds the keys as a shared static queue. Peek gives 0 when the queue is empty, so Read must only
// be called after Peek has returned a key, because it takes front() without checking.
struct FakeKeys {
    static inline std::vector<int> queue;
    static int Peek() { return queue.empty() ? 0 : queue.front(); }
    static int Read()
    {
        int k = queue.front();
        queue.erase(queue.begin());
        return k;
    }
};
const XferKeyboardOps fakeKeyboard = {FakeKeys::Peek, FakeKeys::Read};

class StatusWindow : public ::testing::Test {
protected:
    // The Config colours and status row are set before the window is drawn, because XferDrawWindow
    // uses them.
    void SetUp() override
    {
        Config.StatusRow = 25;
        Config.MenuTextFg = 15;
        Config.MenuBg = 1;
        ConsoleAttach(&console_);
        XferSetKeyboard(&fakeKeyboard);
        FakeKeys::queue.clear();
        XferResetState();
        XferDrawWindow();
        // The progress pipe with a client connected.
        std::string path = dir_ / "VRXFER";
        CreateProgressPipe(path);
        client_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // The server side accepts the client inside ServeProgressPipeOnce, so the fixture serves
        // up to 50 times, 100 ms each, until PipeConnected is set.
        for (int i = 0; i < 50 && !PipeConnected; ++i)
            ServeProgressPipeOnce(100);
        ASSERT_TRUE(PipeConnected);
        // The client is made non-blocking so that Piped stops when the socket is drained instead
        // of hanging.
        fcntl(client_, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        close(client_);
        // The fixture serves the pipe until it sees the client gone, so the next test starts
        // without a connection still marked.
        for (int i = 0; i < 50 && PipeConnected; ++i)
            ServeProgressPipeOnce(100);
        XferSetKeyboard(nullptr);
        ConsoleAttach(nullptr);
    }
    // Drains every byte queued so far. Tests call it once first just to throw away messages from
    // earlier steps.
    std::string Piped()
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(client_, buf, sizeof buf)) > 0)
            out.append(buf, size_t(n));
        return out;
    }
    // Window row (1-based) as text, columns 35-80 of the screen.
    std::string Row(int row) { return console_.RowText(12 + row - 2).substr(34); }

    TempDir dir_;
    MemoryConsole console_{25};
    int client_ = -1;
};

TEST_F(StatusWindow, DrawsTheWindowAndHelpLine)
{
    EXPECT_EQ(Row(1).substr(0, 39), std::string(39, '\xDF'));
    EXPECT_EQ(Row(2).substr(0, 39), "        File Transfer Information      ");
    EXPECT_EQ(Row(6).substr(0, 39), "     0%  Info not available  100%      ");
    EXPECT_EQ(Row(9).substr(0, 39), "  Time         minutes left            ");
    EXPECT_EQ(Row(11).substr(0, 39), "  Errors          [                  ] ");
    EXPECT_EQ(console_.AttrAt(16, 42), 0x0F);   // the bar area on black
    std::string help = console_.RowText(24);
    // The help line is on console row 24, the last of the 25 rows, with \xB1 cells framing it.
    EXPECT_EQ(help.substr(0, 50), "\xB1 Transferring file \xB1 Press ESC to cancel transfer");
    EXPECT_EQ(help[79], '\xB1');
}

TEST_F(StatusWindow, BeginClearsFieldsAndSendsReset)
{
    Piped();
    XferBegin(XFER_RECEIVING);
    std::string p = Piped();
    // 'E' text, 'B' 0, 'F' empty, then 'R'.
    ASSERT_EQ(p.size(), size_t(1 + 81 + 1 + 4 + 1 + 81 + 1));
    EXPECT_EQ(p[0], 'E');
    EXPECT_STREQ(p.c_str() + 1, "no errors occured");
    EXPECT_EQ(p[82], 'B');
    EXPECT_EQ(Le32(p, 83), 0);
    EXPECT_EQ(p[87], 'F');
    EXPECT_EQ(p[88], '\0');
    EXPECT_EQ(p.back(), 'R');
    EXPECT_EQ(XferProgress.fileSize, -1);
    EXPECT_EQ(Row(11).substr(0, 39), "  Errors 0        [no errors occured ] ");
    EXPECT_EQ(Row(10).substr(33, 6), "------");
}

TEST_F(StatusWindow, BarCellsAndBytes)
{
    struct Case { long size, bytes; int cells; const char *shown; };
    // Cells scale the bytes to the 20-cell bar: 2000 of 10000 gives 4 cells. Large counts are
    // shown in K or M, where 50,000,000/1024 = 48,828K, 1052672 = 1028×1024 gives 1,028K, and
    // 1,500,000,000/1048576 ≈ 1430.5 gives 1,430M. A size of 0 fills the bar.
    const Case cases[] = {
        {10000, 2000, 4, "2,000 of 10,000"},
        {10000, 10000, 20, "10,000 of 10,000"},
        {10000, 0, 0, "0 of 10,000"},
        {100000000, 50000000, 10, "48,828K of 97,656K"},   // no overflow above 21 MB
        {999999, 999999, 20, "999,999 of 999,999"},
        // More bytes than announced: whole counts, nothing of an earlier longer text left.
        {1000, 1052672, 20, "1,028K of 1,000    "},
        {1000, 1500000000L, 20, "1,430M of 1,000    "},
        {0, 0, 20, "0 of 0            "},
    };
    for (const Case &c : cases) {
        // barCells is set to -1 before each case, so the value checked must come from this case's
        // call.
        XferProgress.barCells = -1;
        XferShowSize(c.size);
        XferShowProgress(c.bytes);
        EXPECT_EQ(XferProgress.barCells, c.cells) << c.size << " " << c.bytes;
        // The bar is the 20 cells from column 8 of window row 6; filled cells are \xDB and the
        // rest are blanks.
        std::string bar = Row(6).substr(8, 20);
        EXPECT_EQ(bar, std::string(size_t(c.cells), '\xDB') + std::string(size_t(20 - c.cells), ' '));
        EXPECT_EQ(Row(10).substr(9, std::strlen(c.shown)), c.shown);
    }
}

TEST_F(StatusWindow, SmallProgressHasNoRate)
{
    Piped();
    XferShowSize(5000);
    XferShowProgress(1000);
    std::string p = Piped();
    // At 1000 bytes only the S and B messages go out, 5 bytes each. At 2048 bytes another 5-byte C
    // message comes before B, and the rate field stops showing dashes.
    EXPECT_EQ(p.size(), size_t(5 + 5));      // 'S' and 'B' only
    EXPECT_EQ(p[0], 'S');
    EXPECT_EQ(Le32(p, 1), 5000);
    EXPECT_EQ(p[5], 'B');
    EXPECT_EQ(Le32(p, 6), 1000);
    EXPECT_EQ(Row(10).substr(33, 6), "------");
    XferShowProgress(2048);
    p = Piped();
    ASSERT_GE(p.size(), size_t(10));
    EXPECT_EQ(p[0], 'C');
    EXPECT_EQ(p[5], 'B');
}

TEST_F(StatusWindow, TimeLeft)
{
    Piped();
    // With 30,000 bytes left at 600, this is 50 seconds, shown as 0.8 minutes; the T message
    // carries the two 4-byte values 0 and 8.
    XferShowTimeLeft(40000, 10000, 600);
    EXPECT_EQ(Row(9).substr(9, 5), "  0.8");
    std::string p = Piped();
    ASSERT_EQ(p.size(), size_t(9));
    EXPECT_EQ(p[0], 'T');
    EXPECT_EQ(Le32(p, 1), 0);
    EXPECT_EQ(Le32(p, 5), 8);
    // 27.77 minutes is shown as 27.7, so the value is cut rather than rounded. When more bytes are
    // done than the size, the third call shows 0.0 and not a negative time.
    XferShowTimeLeft(1000000, 0, 600);     // 1666 s: 27 minutes, 46 s
    EXPECT_EQ(Row(9).substr(9, 5), " 27.7");
    XferShowTimeLeft(1000, 2000, 600);
    EXPECT_EQ(Row(9).substr(9, 5), "  0.0");
}

TEST_F(StatusWindow, LongNameShownCutAndSentCut)
{
    std::string name(100, 'n');
    name[0] = 'A';
    Piped();
    XferShowName(name.c_str());
    // The window shows only the first 30 characters of the name, padded to 39. The pipe still
    // carries the first 80 characters, NUL-ended in its 81-byte field. A short name is centred: 15
    // blanks, the 9 characters, then 15 blanks.
    EXPECT_EQ(Row(5).substr(0, 39), "A" + std::string(29, 'n') + std::string(9, ' '));
    std::string p = Piped();
    ASSERT_EQ(p.size(), size_t(82));
    EXPECT_EQ(p[0], 'F');
    EXPECT_EQ(std::string(p.c_str() + 1), name.substr(0, 80));
    XferShowName("short.txt");
    EXPECT_EQ(Row(5).substr(0, 39), std::string(15, ' ') + "short.txt" + std::string(15, ' '));
}

TEST_F(StatusWindow, NothingOnThePipeWithoutClient)
{
    // A message sent while PipeConnected is 0 is dropped, not kept for later: once the flag is
    // back, nothing is waiting to be read.
    PipeConnected = 0;
    XferShowMessage("hello");
    PipeConnected = 1;
    EXPECT_EQ(Piped(), "");
    XferShowMessage("hello");
    std::string p = Piped();
    ASSERT_EQ(p.size(), size_t(82));
    EXPECT_EQ(p[0], 'E');
    EXPECT_EQ(p.substr(1, 6), std::string("hello\0", 6));
    EXPECT_EQ(p.substr(7), std::string(75, '\0'));
}

TEST_F(StatusWindow, EscapeCancelsOtherKeysAreDropped)
{
    // The socket pair stands in for the line, so the cancel bytes the engine sends can be read
    // from sv[1].
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EngineOnFd engine(sv[0], dir_.Path());
    // The key code's low byte is 0x1B, ESC. With XferRecoveryDepth at 0, XferCheckKeyboard leaves
    // the key in the queue.
    FakeKeys::queue = {0x011B};
    XferCheckKeyboard();
    EXPECT_EQ(FakeKeys::queue.size(), 1u) << "outside a transfer no key is taken";
    // A depth of 1 marks the code as inside a transfer, where keys other than ESC are taken and
    // thrown away.
    XferRecoveryDepth = 1;
    FakeKeys::queue = {0x1E61, 0x3B00};
    XferCheckKeyboard();
    EXPECT_TRUE(FakeKeys::queue.empty());

    // An open output file lets the test check that cancelling closes it and sets Xs.outFile to
    // null.
    Xs.outFile = std::fopen((dir_ / "partial").c_str(), "wb");
    FakeKeys::queue = {0x1E61, 0x011B};
    EXPECT_THROW(XferShowErrors(3), XferCancelled);
    XferRecoveryDepth = 0;
    EXPECT_EQ(Xs.outFile, nullptr);
    EXPECT_EQ(Row(4).substr(0, 38), std::string(10, ' ') + "Cancelling transfer" + std::string(9, ' '));
    char buf[64];
    ssize_t n = read(sv[1], buf, sizeof buf);
    // A cancel puts ten CAN bytes (0x18) and then ten backspaces on the line.
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), std::string(10, '\x18') + std::string(10, '\x08'));
    close(sv[0]);
    close(sv[1]);
}
}

namespace {
TEST_F(StatusWindow, RunLogsItsResultAndPutsTheScreenBack)
{
    // A marked cell inside the window's area proves the run puts the saved screen back when it
    // ends.
    const uint8_t cell[2] = {'Q', 0x1E};
    WriteCells(cell, 2, 14, 40);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_TRUE(LogOpen((dir_ / "usage.log").c_str(), "w"));
    int result;
    {
        EngineOnFd engine(sv[0], dir_.Path());
        // Only a name that does not exist is listed, so the send ends with 128, and the usage log
        // records both the list and the error.
        result = XferRunSend(XFER_ZMODEM, "\"/nonexistent/a b\" ", "Zmodem");
    }
    LogClose();
    EXPECT_EQ(result, 128);
    EXPECT_EQ(console_.CharAt(14, 40), 'Q');
    EXPECT_EQ(console_.AttrAt(14, 40), 0x1E);
    std::string log = ReadFile(dir_ / "usage.log");
    EXPECT_NE(log.find("| File(s) \"/nonexistent/a b\"  sent using Zmodem protocol\n"), std::string::npos) << log;
    EXPECT_NE(log.find("| Error returned from external protocol sending file(s)\n"), std::string::npos) << log;
    // ZRQINIT went out, then the cancel for a list without a file to send.
    char buf[256];
    ssize_t n = read(sv[1], buf, sizeof buf);
    std::string wire(buf, size_t(std::max<ssize_t>(n, 0)));
    // The wire begins with ZPAD ZPAD ZDLE 'B', a hex ZRQINIT header; ZDLE is the same byte value
    // as CAN.
    EXPECT_EQ(wire.substr(0, 4), "**\x18" "B");
    EXPECT_NE(wire.find(std::string(10, '\x18') + std::string(10, '\x08')), std::string::npos);
    close(sv[0]);
    close(sv[1]);
}
}

namespace {
TEST_F(StatusWindow, RefusedNameIsLoggedWithoutControls)
{
    ASSERT_TRUE(LogOpen((dir_ / "usage.log").c_str(), "w"));
    // A name that leaves nothing usable, carrying a screen clear and a forged log line.
    const std::string offered = std::string("\x1b[2J\nMon Jan 01 00:00:00 2024 | File(s) sent successfully/") + '\0' + "0";
    int opened;
    {
        EngineOnFd engine(-1, dir_.Path());
        opened = OpenReceivedFile(reinterpret_cast<const uint8_t *>(offered.data()), int(offered.size()));
    }
    LogClose();
    EXPECT_EQ(opened, -1);
    const std::string log = ReadFile(dir_ / "usage.log");
    // The ESC and newline come out as '_', so the refusal fills exactly one log line and no escape
    // byte reaches the log or window row 5.
    EXPECT_NE(log.find("| Refused file name: _[2J_Mon Jan 01 00:00:00 2024 | File(s) sent successfully/\n"),
              std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(Row(5).find('\x1b'), std::string::npos);
}
}
