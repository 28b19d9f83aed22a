// The modem's pure parts: the number directory, the command line and the escape guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrmodem/escape_guard.h"
#include "vrmodem/modem_directory.h"
#include "vrmodem/modem_options.h"

namespace {

// The entries cover numbers with punctuation, a host with no kind, IPv6 in brackets, an upper-case
// kind followed by a comment, and four bad lines: a bad host name, a port above 65535, an unknown
// kind and an extra field.
const char Directory[] =
    "# number    address              kind\n"
    "555-0100    demo                 board\n"
    "1           bbs.example.org:23   telnet\n"
    "(02) 555 77 localhost:2323       raw\n"
    "  42        [::1]:6400           RAW   # a comment after the entry\n"
    "7           plain.example.org\n"
    "8           bad!host:23          telnet\n"
    "9           host.example:99999   telnet\n"
    "10          host.example:23      fax\n"
    "11          host.example:23      telnet extra\n";

TEST(ModemDirectory, NumbersLeadWhereTheDirectoryAndTheirFormSay)
{
    struct Case {
        const char *dialed;
        bool withFile;
        bool found;
        CallKind kind;
        const char *host;
        int port;
    };
    // withFile false passes nullptr for the directory, so only the built-in number and dialed host
    // forms can match. "(02) 555 77" and "025-5577" both reduce to the digits 0255577.
    const Case cases[] = {
        {"555-0100", true, true, CallKind::Board, "", 23},
        {"5550100", true, true, CallKind::Board, "", 23},
        {"555 0100", false, true, CallKind::Board, "", 23},          // built in without a file
        {"1", true, true, CallKind::Telnet, "bbs.example.org", 23},
        {" 1 ", true, true, CallKind::Telnet, "bbs.example.org", 23},
        {"1;", true, true, CallKind::Telnet, "bbs.example.org", 23},
        {"025-5577", true, true, CallKind::Raw, "localhost", 2323},  // spaces, '-', '(' ')' ignored
        {"42", true, true, CallKind::Raw, "::1", 6400},
        {"7", true, true, CallKind::Telnet, "plain.example.org", 23},  // kind defaults to telnet
        {"8", true, false, CallKind::Telnet, "", 0},                  // bad lines are skipped
        {"9", true, false, CallKind::Telnet, "", 0},
        {"10", true, false, CallKind::Telnet, "", 0},
        {"11", true, false, CallKind::Telnet, "", 0},
        {"1234", true, false, CallKind::Telnet, "", 0},               // digits only: no host
        {"", true, false, CallKind::Telnet, "", 0},
        {"bbs.other.org", true, true, CallKind::Telnet, "bbs.other.org", 23},
        {"bbs.other.org:2323", true, true, CallKind::Telnet, "bbs.other.org", 2323},
        {"10.0.0.5:2300", false, true, CallKind::Telnet, "10.0.0.5", 2300},
        {"[::1]:2300", false, true, CallKind::Telnet, "::1", 2300},
        {"fe80::1", false, true, CallKind::Telnet, "fe80::1", 23},
        {"host:0", false, false, CallKind::Telnet, "", 0},
        {"host:23x", false, false, CallKind::Telnet, "", 0},
        {"host name", false, false, CallKind::Telnet, "", 0},
        {"-oProxy=x", false, false, CallKind::Telnet, "", 0},
        {"555-0100", false, true, CallKind::Board, "", 23},
    };
    const std::string text = Directory;
    for (const Case &c : cases) {
        DialTarget target;
        std::string why;
        // A case that is not found must still explain why.
        bool found = LookUpNumber(c.dialed, c.withFile ? &text : nullptr, target, why);
        ASSERT_EQ(found, c.found) << "'" << c.dialed << "' " << why;
        if (!found) {
            EXPECT_FALSE(why.empty()) << c.dialed;
            continue;
        }
        EXPECT_EQ(target.kind, c.kind) << c.dialed;
        EXPECT_EQ(target.host, c.host) << c.dialed;
        // A Board target's port is not checked.
        if (c.kind != CallKind::Board) {
            EXPECT_EQ(target.port, c.port) << c.dialed;
        }
    }
}

TEST(ModemDirectory, AFileWithoutTheBoardHasNoBoard)
{
    const std::string text = "1 host.example telnet\n";
    DialTarget target;
    std::string why;
    // When a file is given, the demo number is found only if the file lists it; without a file,
    // the built-in entry answers.
    EXPECT_FALSE(LookUpNumber(DemoBoardNumber, &text, target, why));
}

TEST(ModemOptions, CommandLinesAreReadOrRefusedWithAReason)
{
    struct Case {
        std::vector<const char *> args;
        const char *error;  // part of the message; "" for a good line
    };
    // An empty error means the line must be accepted; the others match on part of the message.
    // "99999999999999999999" is larger than any int and must be refused.
    const Case cases[] = {
        {{}, ""},
        {{"--pipe", "\\PIPE\\X", "--speed", "9600", "--rows=50", "--verbose"}, ""},
        {{"--pty", "/tmp/x", "--exit-with-parent", "--board-dir", "b", "--directory", "d"}, ""},
        {{"--speed"}, "--speed needs a value"},
        {{"--speed", "fast"}, "--speed needs a number"},
        {{"--speed", "12"}, "--speed needs a number from 300"},
        {{"--rows", "-5"}, "--rows needs a number"},
        {{"--rows", "99999999999999999999"}, "--rows needs a number"},
        {{"--pipe="}, "--pipe needs a value"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--pipe", "P", "--pty", "L"}, "cannot be used together"},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"vrmodem"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ModemOptions options;
        // ParseModemOptions returns the error text, which is empty when the line parses.
        std::string error = ParseModemOptions(static_cast<int>(argv.size()), argv.data(), options);
        if (*c.error == '\0')
            EXPECT_EQ(error, "") << argv.size();
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    ModemOptions options;
    // The defaults hold before any parsing; the ones for pipe and directory are checked after the
    // parse below.
    EXPECT_EQ(options.guestPassword, "demo");
    const char *argv[] = {"vrmodem", "--speed", "9600", "--rows=50", "--pty", "/tmp/link",
                          "--guest-password", "sesame"};
    // argv has eight entries, counting the program name.
    ASSERT_EQ(ParseModemOptions(8, argv, options), "");
    EXPECT_EQ(options.guestPassword, "sesame");
    EXPECT_EQ(options.speed, 9600);
    EXPECT_EQ(options.rows, 50);
    EXPECT_EQ(options.pty, "/tmp/link");
    // Giving --pty leaves pipe at its default; only both given together is refused.
    EXPECT_EQ(options.pipe, "\\PIPE\\VRMODEM");
    EXPECT_EQ(options.directory, "VRMODEM.DIR");
}

// Bytes the client sends at given times (ms), and whether the escape then takes effect.
struct Burst {
    // Milliseconds after the guard's Restart(0).
    int64_t at;
    const char *bytes;
};

TEST(EscapeGuard, OnlyThreeEscapeCharactersBetweenGuardTimesEscape)
{
    const int guard = 1000;
    static const std::string flood(5000, '+');
    struct Case {
        std::vector<Burst> bursts;
        int64_t dueAt;  // -1: never
        const char *what;
    };
    // With guard 1000, "+++" at 1000 follows a full guard of silence, so it is due 1000 ms after
    // the last plus, at 2000. Pluses at 1000, 1500 and 2000 each come within a guard of the last,
    // so they are due at 3000.
    const Case cases[] = {
        {{{1000, "+++"}}, 2000, "three at once after a second of silence"},
        {{{1000, "+"}, {1500, "+"}, {2000, "+"}}, 3000, "one by one within the guard time"},
        {{{500, "+++"}}, -1, "no silence before"},
        {{{1000, "+"}, {2100, "+"}, {2200, "+"}}, -1, "too long between the first two"},
        {{{1000, "++++"}}, -1, "four are data"},
        {{{1000, "+++"}, {1500, "+"}}, -1, "a fourth within the guard time after"},
        {{{1000, "+++"}, {1999, "x"}}, -1, "data right after"},
        {{{1000, "a+++"}}, -1, "data right before"},
        {{{1000, "+++"}, {1500, "+"}, {3000, "+++"}}, 4000, "a later clean escape still counts"},
        {{{1000, "abc"}, {2500, "+++"}}, 3500, "after data and a guard of silence"},
        {{{1000, flood.c_str()}}, -1, "a flood"},
    };
    for (const Case &c : cases) {
        EscapeGuard g;
        // Restart(0) counts the silence from time 0, which is why "+++" at 500 has too little
        // silence before it.
        g.Restart(0);
        for (const Burst &b : c.bursts) {
            std::string bytes = b.bytes;
            g.Data(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), b.at, '+', guard);
        }
        // DueAt gives -1 when no escape is pending.
        EXPECT_EQ(g.DueAt(guard), c.dueAt) << c.what;
        if (c.dueAt >= 0) {
            // TakeDue fires exactly at the due time and only once; a millisecond early is too
            // soon.
            EXPECT_FALSE(g.TakeDue(c.dueAt - 1, guard)) << c.what;
            EXPECT_TRUE(g.TakeDue(c.dueAt, guard)) << c.what;
            EXPECT_FALSE(g.TakeDue(c.dueAt + 1, guard)) << c.what << ": only once";
        }
    }
}

TEST(EscapeGuard, AnEscapeCharacterAbove127TurnsTheEscapeOff)
{
    EscapeGuard g;
    g.Restart(0);
    const uint8_t plus[] = {'+', '+', '+'};
    // With 200 as the escape character, plus signs are plain data.
    g.Data(plus, 3, 5000, 200, 1000);
    EXPECT_EQ(g.DueAt(1000), -1);
    const uint8_t own[] = {200, 200, 200};
    // Three bytes equal to that character after 5 s of silence still do not escape, because values
    // above 127 turn the escape off.
    g.Data(own, 3, 10000, 200, 1000);
    EXPECT_EQ(g.DueAt(1000), -1);
}

}
