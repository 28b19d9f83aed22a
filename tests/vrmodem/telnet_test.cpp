// The telnet client without a network: negotiation rows (what the server sends -> the data for
// the user and the answer), every row again split at every byte, the encoding both ways and
// the window size.
#include <gtest/gtest.h>

#include <string>

#include "vrmodem/telnet.h"
#include "vrmodem/terminal_type.h"
#include "telnet_bytes.h"

namespace {

using namespace telnet_bytes;

// What we offer as a call opens.
const std::string Greeted =
    Cmd(TELNET_WILL, TELNET_OPT_BINARY) + Cmd(TELNET_DO, TELNET_OPT_BINARY) +
    Cmd(TELNET_DO, TELNET_OPT_SGA) + Cmd(TELNET_WILL, TELNET_OPT_SGA) +
    Cmd(TELNET_WILL, TELNET_OPT_NAWS);

// Bit flags for the three mode queries, ORed into one int so a row compares all three at once.
enum : int { ECHOES = 1, BIN_IN = 2, BIN_OUT = 4 };

// greet matters because a WILL or DO that answers one of our own offers is an acknowledgement and
// gets no reply, while the same command sent unasked is answered.
struct Case {
    bool greet;          // Greeting() was sent before the input
    std::string in;      // from the network
    std::string data;    // for the user
    std::string reply;   // back to the network
    int state;           // ECHOES | BIN_IN | BIN_OUT afterwards
    const char *what;
};

std::vector<Case> Cases()
{
    // SB TTYPE with SEND (1), and the matching IS (0) answer carrying ANSI, the name a default
    // client gives; Sb doubles any IAC in the payload.
    const std::string ttypeSend = Sb(TELNET_OPT_TTYPE, "\x01");
    const std::string ttypeIs = Sb(TELNET_OPT_TTYPE, std::string(1, '\0') + "ANSI");
    // Worked row: with binary off, a, CR, NUL, b, CR, LF, c, CR, NUL, NUL, LF, NUL reaches the
    // user as a, CR, b, CR, LF, c, CR, NUL, LF, NUL. Only the one NUL right after each CR is
    // removed, and a command between a CR and its NUL does not change that.
    return {
        {false, "hello", "hello", "", 0, "plain text passes"},
        {false, Cmd(TELNET_WILL, TELNET_OPT_ECHO), "", Cmd(TELNET_DO, TELNET_OPT_ECHO), ECHOES,
         "the server echoes"},
        {false, Cmd(TELNET_WILL, TELNET_OPT_ECHO) + Cmd(TELNET_WILL, TELNET_OPT_ECHO), "",
         Cmd(TELNET_DO, TELNET_OPT_ECHO), ECHOES, "a repeated WILL gets no second answer"},
        {false, Cmd(TELNET_WILL, TELNET_OPT_ECHO) + Cmd(TELNET_WONT, TELNET_OPT_ECHO), "",
         Cmd(TELNET_DO, TELNET_OPT_ECHO) + Cmd(TELNET_DONT, TELNET_OPT_ECHO), 0,
         "the server stops echoing"},
        {false, Cmd(TELNET_WONT, TELNET_OPT_ECHO) + Cmd(TELNET_DONT, TELNET_OPT_BINARY), "", "", 0,
         "turning off what is off is not answered"},
        {true, Cmd(TELNET_WILL, TELNET_OPT_BINARY) + Cmd(TELNET_DO, TELNET_OPT_BINARY), "", "",
         BIN_IN | BIN_OUT, "answers to our offers are not answered"},
        {false, Cmd(TELNET_WILL, TELNET_OPT_BINARY) + Cmd(TELNET_DO, TELNET_OPT_BINARY), "",
         Cmd(TELNET_DO, TELNET_OPT_BINARY) + Cmd(TELNET_WILL, TELNET_OPT_BINARY), BIN_IN | BIN_OUT,
         "binary asked for by the server"},
        {true, Cmd(TELNET_WONT, TELNET_OPT_BINARY) + Cmd(TELNET_DONT, TELNET_OPT_BINARY), "", "", 0,
         "refused offers are not answered"},
        {true,
         Cmd(TELNET_DO, TELNET_OPT_BINARY) + Cmd(TELNET_DONT, TELNET_OPT_BINARY) +
             Cmd(TELNET_DONT, TELNET_OPT_BINARY),
         "", Cmd(TELNET_WONT, TELNET_OPT_BINARY), 0, "binary turned off again"},
        {true, Cmd(TELNET_DO, TELNET_OPT_NAWS), "", Sb(TELNET_OPT_NAWS, Bytes({0, 80, 0, 24})), 0,
         "the window size answers DO NAWS after our offer"},
        {false, Cmd(TELNET_DO, TELNET_OPT_NAWS) + Cmd(TELNET_DO, TELNET_OPT_NAWS), "",
         Cmd(TELNET_WILL, TELNET_OPT_NAWS) + Sb(TELNET_OPT_NAWS, Bytes({0, 80, 0, 24})), 0,
         "DO NAWS unasked, once"},
        {false, Cmd(TELNET_DO, TELNET_OPT_ECHO), "", Cmd(TELNET_WONT, TELNET_OPT_ECHO), 0,
         "we do not echo"},
        {false, Cmd(TELNET_DO, 34) + Cmd(TELNET_WILL, 200) + Cmd(TELNET_DO, 255), "",
         Cmd(TELNET_WONT, 34) + Cmd(TELNET_DONT, 200) + Cmd(TELNET_WONT, 255), 0,
         "unknown options refused"},
        {false, Cmd(TELNET_DO, TELNET_OPT_TTYPE) + ttypeSend + ttypeSend, "",
         Cmd(TELNET_WILL, TELNET_OPT_TTYPE) + ttypeIs + ttypeIs, 0, "terminal type asked twice"},
        {false, ttypeSend + "x", "x", "", 0, "terminal type not agreed: no answer"},
        {false, "a" + Bytes({255, 241}) + "b" + Bytes({255, 249, 255, 246, 255, 242, 255, 243}) + "c",
         "abc", "", 0, "NOP, GA, AYT, DM and BRK are dropped"},
        {false, Bytes({'a', 255, 255, 'b', 255, 240, 'c', 255, 7, 'd'}), Bytes({'a', 255, 'b', 'c', 'd'}),
         "", 0, "IAC IAC is 255; a stray SE and an undefined command are dropped"},
        {false, Bytes({255, 250, 99, 'x', 255, 255, 'y', 255, 240}) + "z", "z", "", 0,
         "an unknown subnegotiation with IAC inside is skipped"},
        {false, Bytes({255, 250, 99, 'x', 'y'}) + Cmd(TELNET_WILL, TELNET_OPT_ECHO) + "z", "z",
         Cmd(TELNET_DO, TELNET_OPT_ECHO), ECHOES, "a subnegotiation without SE ends at the next command"},
        {false, Bytes({'a', '\r', 0, 'b', '\r', '\n', 'c', '\r', 0, 0, '\n', 0}),
         Bytes({'a', '\r', 'b', '\r', '\n', 'c', '\r', 0, '\n', 0}), "", 0,
         "CR NUL is CR outside binary mode"},
        {false, Bytes({'\r', 255, 241, 0}), "\r", "", 0, "a command between CR and NUL"},
        {true, Cmd(TELNET_WILL, TELNET_OPT_BINARY) + Bytes({'a', '\r', 0, '\r', '\n'}),
         Bytes({'a', '\r', 0, '\r', '\n'}), "", BIN_IN, "binary from the server: CR NUL untouched"},
    };
}

struct Result {
    std::string data, reply;
    int state;
};

// Feeds the first split bytes in one call and the rest in a second, on a fresh client each time so
// rows never share state; when split equals the size, the second call is empty.
Result Play(const Case &c, size_t split)
{
    // A default client reports 80 columns by 24 rows, as the NAWS rows show.
    TelnetClient t;
    if (c.greet) {
        // Sends the offers first, so later commands in the row are weighed against offers still
        // open.
        EXPECT_EQ(t.Greeting(), Greeted);
    }
    Result r;
    const auto *in = reinterpret_cast<const uint8_t *>(c.in.data());
    t.FromNetwork(in, split, r.data, r.reply);
    t.FromNetwork(in + split, c.in.size() - split, r.data, r.reply);
    r.state = (t.RemoteEchoes() ? ECHOES : 0) | (t.BinaryIn() ? BIN_IN : 0) |
              (t.BinaryOut() ? BIN_OUT : 0);
    return r;
}

TEST(Telnet, NegotiationAndData)
{
    for (const Case &c : Cases()) {
        Result r = Play(c, c.in.size());
        EXPECT_EQ(Hex(r.data), Hex(c.data)) << c.what;
        EXPECT_EQ(Hex(r.reply), Hex(c.reply)) << c.what;
        EXPECT_EQ(r.state, c.state) << c.what;
    }
}

TEST(Telnet, EveryRowSplitAtEveryByteGivesTheSame)
{
    for (const Case &c : Cases()) {
        // Splits at 0 through size - 1, and the whole-input run in the test above covers the last
        // point. A cut inside IAC, a command, a subnegotiation or CR NUL must change nothing, so
        // the client has to carry a partial sequence over to the next call.
        for (size_t split = 0; split < c.in.size(); ++split) {
            Result r = Play(c, split);
            EXPECT_EQ(Hex(r.data), Hex(c.data)) << c.what << ", split at " << split;
            EXPECT_EQ(Hex(r.reply), Hex(c.reply)) << c.what << ", split at " << split;
            EXPECT_EQ(r.state, c.state) << c.what << ", split at " << split;
        }
    }
}

TEST(Telnet, GreetingIsSentOnce)
{
    TelnetClient t;
    EXPECT_EQ(t.Greeting(), Greeted);
    EXPECT_EQ(t.Greeting(), "") << "offers still open are not repeated";
}

TEST(Telnet, ToNetworkDoublesIacAndStuffsCrOutsideBinary)
{
    struct Row {
        bool binary;
        std::string in, out;
    };
    // Outside binary, every CR gets a NUL after it, even one already followed by LF or NUL: CR,
    // LF, CR, NUL becomes CR, NUL, LF, CR, NUL, NUL. IAC is doubled in both modes.
    const Row rows[] = {
        {false, Bytes({'a', 255, 'b'}), Bytes({'a', 255, 255, 'b'})},
        {true, Bytes({'a', 255, 'b'}), Bytes({'a', 255, 255, 'b'})},
        {false, "x\r", Bytes({'x', '\r', 0})},
        {false, Bytes({'\r', '\n', '\r', 0}), Bytes({'\r', 0, '\n', '\r', 0, 0})},
        {true, Bytes({'\r', '\n', '\r', 0}), Bytes({'\r', '\n', '\r', 0})},
        {false, Bytes({255, 255, '\r'}), Bytes({255, 255, 255, 255, '\r', 0})},
    };
    for (const Row &row : rows) {
        TelnetClient t;
        if (row.binary) {
            std::string data, reply;
            // DO BINARY from the server turns on BinaryOut, the direction ToNetwork encodes; the
            // reply to it is not checked here.
            Feed(t, Cmd(TELNET_DO, TELNET_OPT_BINARY), data, reply);
        }
        ASSERT_EQ(t.BinaryOut(), row.binary);
        std::string out;
        t.ToNetwork(reinterpret_cast<const uint8_t *>(row.in.data()), row.in.size(), out);
        EXPECT_EQ(Hex(out), Hex(row.out)) << Hex(row.in) << (row.binary ? " binary" : "");
    }
}

TEST(Telnet, WindowSizeDoublesIacInside)
{
    struct Row {
        int rows, columns;
        std::string sizes;   // the four size bytes as sent
    };
    // Columns come first, then rows, each as two big-endian bytes with any 255 doubled. For
    // example, 300 rows is 0x012c, sent as 1, 44. 70000 rows and -1 columns come out as 65535 and
    // 0, so the sizes are held to 0 through 65535.
    const Row rows[] = {
        {24, 80, Bytes({0, 80, 0, 24})},
        {255, 80, Bytes({0, 80, 0, 255, 255})},
        {300, 255, Bytes({0, 255, 255, 1, 44})},
        {65535, 65535, Bytes({255, 255, 255, 255, 255, 255, 255, 255})},
        {70000, -1, Bytes({0, 0, 255, 255, 255, 255})},
    };
    for (const Row &row : rows) {
        TelnetClient t(row.rows, row.columns);
        std::string data, reply;
        Feed(t, Cmd(TELNET_DO, TELNET_OPT_NAWS), data, reply);
        // Built by hand rather than with Sb, so the doubling stays written out in row.sizes.
        std::string sb = Bytes({255, 250, TELNET_OPT_NAWS}) + row.sizes + Bytes({255, 240});
        EXPECT_EQ(Hex(reply), Hex(Cmd(TELNET_WILL, TELNET_OPT_NAWS) + sb)) << row.rows;
    }
}

TEST(Telnet, ResizeIsSentOnlyOnceTheServerAskedForSizes)
{
    TelnetClient t(24, 80);
    // Before the server has asked for sizes, a resize yields nothing to send, yet the new size is
    // kept: the later DO NAWS reports 132 by 50.
    EXPECT_EQ(t.Resize(50, 132), "");
    std::string data, reply;
    t.Greeting();
    // Greeting already offered WILL NAWS, so DO NAWS is answered by the size alone, with no WILL.
    Feed(t, Cmd(TELNET_DO, TELNET_OPT_NAWS), data, reply);
    EXPECT_EQ(Hex(reply), Hex(Sb(TELNET_OPT_NAWS, Bytes({0, 132, 0, 50}))));
    EXPECT_EQ(Hex(t.Resize(25, 80)), Hex(Sb(TELNET_OPT_NAWS, Bytes({0, 80, 0, 25}))));
}

TEST(Telnet, EveryByteRoundTripsInBinaryMode)
{
    TelnetClient t;
    std::string data, reply;
    t.Greeting();
    Feed(t, Cmd(TELNET_WILL, TELNET_OPT_BINARY) + Cmd(TELNET_DO, TELNET_OPT_BINARY), data, reply);
    ASSERT_TRUE(t.BinaryIn() && t.BinaryOut());
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    all += Bytes({'\r', 0, '\r', '\n', 255, 255, '\r'});

    std::string out;
    // With binary on in both directions, the only change on the way out is IAC doubling, with no
    // NUL added after CR.
    t.ToNetwork(reinterpret_cast<const uint8_t *>(all.data()), all.size(), out);
    EXPECT_EQ(Hex(out), Hex(DoubleIac(all)));

    // What a server sends the same way comes back as it was, in one piece or byte by byte.
    std::string whole, bytewise;
    Feed(t, DoubleIac(all), whole, reply);
    // One byte per call tries every point where a doubled IAC or a CR can be cut.
    for (char c : DoubleIac(all)) Feed(t, std::string(1, c), bytewise, reply);
    EXPECT_EQ(Hex(whole), Hex(all));
    EXPECT_EQ(Hex(bytewise), Hex(all));
    // Plain data in binary mode never calls for an answer to the server.
    EXPECT_EQ(reply, "");
}

TEST(Telnet, EveryByteButStuffedNulPassesOutsideBinaryMode)
{
    TelnetClient t;
    std::string all, expected;
    // The CR inside 0..255 is followed by 14, not NUL, so it passes as is; only the CR, NUL added
    // at the end loses its NUL.
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        expected += char(b);
    }
    all += Bytes({'\r', 0, 'x'});
    expected += Bytes({'\r', 'x'});
    std::string data, reply;
    Feed(t, DoubleIac(all), data, reply);
    EXPECT_EQ(Hex(data), Hex(expected));
}

TEST(Telnet, EndlessSubnegotiationHoldsBoundedMemory)
{
    TelnetClient t;
    std::string data, reply;
    // Agreeing to TTYPE first makes the later SEND one the client would answer; the WILL it
    // replies with is cleared, so only what follows is checked.
    Feed(t, Cmd(TELNET_DO, TELNET_OPT_TTYPE), data, reply);
    reply.clear();
    Feed(t, Bytes({255, 250, TELNET_OPT_TTYPE, 1}), data, reply);
    // 256 chunks of 4096 bytes, 1,048,576 bytes in all, go inside a subnegotiation that never
    // ends; the held bytes must stay within SUBNEGOTIATION_LIMIT after every chunk.
    std::string junk(4096, 'j');
    for (int i = 0; i < 256; ++i) {
        Feed(t, junk, data, reply);
        ASSERT_LE(t.HeldBytes(), TelnetClient::SUBNEGOTIATION_LIMIT);
    }
    EXPECT_EQ(data, "");
    Feed(t, Bytes({255, 240}) + "ok", data, reply);
    EXPECT_EQ(data, "ok") << "the stream goes on after the SE";
    EXPECT_EQ(reply, "") << "an over-long subnegotiation is dropped, not answered";
    // Nothing from the dropped subnegotiation stays held.
    EXPECT_EQ(t.HeldBytes(), 0u);
}

// TTYPE answers by the emulation, each SEND the next name; the last is repeated once (the
// server's sign that the list is done) and the list then starts again.
TEST(Telnet, TerminalTypeFollowsTheEmulation)
{
    // answers lists, in order, the name expected after each SEND.
    struct Case { int emulation; std::vector<std::string> answers; const char *what; };
    const Case cases[] = {
        {0, {"ANSI", "ANSI", "ANSI"}, "TTY"},
        {1, {"ANSI", "ANSI", "ANSI"}, "ANSI"},
        {2, {"ANSI", "ANSI"}, "Quorix"},
        {3, {"VT102", "VT100", "VT100", "VT102", "VT100", "VT100", "VT102"}, "VT-100 cycles"},
    };
    for (const Case &c : cases) {
        // TerminalTypesFor(c.emulation) supplies the list of names the client offers.
        TelnetClient t(24, 80, TerminalTypesFor(c.emulation));
        std::string data, reply;
        Feed(t, Cmd(TELNET_DO, TELNET_OPT_TTYPE), data, reply);
        EXPECT_EQ(Hex(reply), Hex(Cmd(TELNET_WILL, TELNET_OPT_TTYPE))) << c.what;
        for (const std::string &name : c.answers) {
            reply.clear();
            Feed(t, Sb(TELNET_OPT_TTYPE, "\x01"), data, reply);
            EXPECT_EQ(Hex(reply), Hex(Sb(TELNET_OPT_TTYPE, std::string(1, '\0') + name))) << c.what;
        }
        // None of the negotiation leaks into the user's data.
        EXPECT_EQ(data, "") << c.what;
    }
}

}  // namespace
