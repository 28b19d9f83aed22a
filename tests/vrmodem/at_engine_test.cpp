// The modem's command engine: what the client types in, what it is answered, which registers
// change and what the modem loop is asked to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrmodem/at_engine.h"

namespace {

// Collects everything one run of keystrokes produced: the bytes the engine sent back, including
// any echo, and the actions it asked the modem loop to take.
struct Typed {
    std::string out;
    std::vector<ModemAction> actions;
};

// Feeds the keys one byte at a time, just as a client types them. Output and actions pile up
// across all the bytes, so a result covers the whole sequence, such as several lines or an A/ with
// no CR.
Typed Type(AtEngine &at, const std::string &keys) {
    Typed t;
    for (char c : keys) at.Feed(uint8_t(c), t.out, t.actions);
    return t;
}

// An engine that has already been through setup; what setup answered is dropped.
AtEngine After(const std::string &setup, bool held = false, long speed = 38400) {
    // The held state is set before setup is typed, so the setup lines already see it. The returned
    // Typed is thrown away, which is how setup's own answers are dropped.
    AtEngine at(speed);
    at.SetCallHeld(held);
    Type(at, setup);
    return at;
}

// Writes the actions as space-separated names, with a dial's number in parentheses; for example, a
// Hangup followed by a Dial of 1 gives "Hangup Dial(1)". The table is indexed by the kind's value,
// so it must list the kinds in their enum order.
std::string Actions(const std::vector<ModemAction> &actions) {
    static const char *const names[] = {"Dial", "Hangup", "Online", "Reset"};
    std::string text;
    for (const ModemAction &a : actions) {
        if (!text.empty()) text += ' ';
        text += names[a.kind];
        if (a.kind == ModemAction::Dial) text += "(" + a.number + ")";
    }
    return text;
}

// The answers in word mode with the default S3=13 and S4=10: the result word framed by CR LF
// before and after.
const char *const OK = "\r\nOK\r\n";
const char *const ERROR = "\r\nERROR\r\n";

// Each case gets a new engine after its own setup, so no setting carries over from one case to the
// next. Only the output of the typed keys is compared. For example, S3=65 frames the OK of its own
// line as "A\nOKA\n". In the next line, the trailing A ends the line, and E1 gives no echo until
// the line after it.
TEST(AtEngine, AnswersLinesAsTheSettingsWant) {
    struct Case { const char *setup, *typed, *out, *what; };
    static const Case cases[] = {
        {"", "AT\r", "AT\r\r\nOK\r\n", "echo of the line and its CR, then the result"},
        {"", "ATE0\r", "ATE0\r\r\nOK\r\n", "E0 stops the echo after its own line"},
        {"ATE0\r", "ATE1\r", "\r\nOK\r\n", "E1 starts it with the next line"},
        {"ATE0\r", "AT\r", "\r\nOK\r\n", "no echo"},
        {"ATE0\r", "at\r", "\r\nOK\r\n", "lower case"},
        {"ATE0\r", "aT e 1 \r", "\r\nOK\r\n", "mixed case, spaces inside"},
        {"ATE0\r", "ATV0\r", "0\r", "digits: the code and CR"},
        {"ATE0V0\r", "ATX9\r", "4\r", "ERROR in digits"},
        {"ATE0V0\r", "ATV1\r", "\r\nOK\r\n", "back to words"},
        {"ATE0\r", "ATQ1\r", "", "quiet from its own line on"},
        {"ATE0Q1\r", "ATX9\r", "", "quiet hides ERROR too"},
        {"ATE0Q1\r", "ATQ0\r", "\r\nOK\r\n", "Q0 speaks again"},
        {"", "ATQ1\r", "ATQ1\r", "quiet still echoes"},
        {"ATE0\r", "xyz+++\r\nAT\r", "\r\nOK\r\n", "bytes before AT are ignored"},
        {"", "hello\r", "hello\r", "garbage is echoed, never answered"},
        {"ATE0\r", "AAAT\r", "\r\nOK\r\n", "repeated A before T"},
        {"ATE0\r", "A T\r", "", "AT must be together"},
        {"ATE0\r", "ATW\r", "\r\nERROR\r\n", "unknown command"},
        {"ATE0\r", "ATE2\r", "\r\nERROR\r\n", "parameter out of range"},
        {"ATE0\r", "AT&\r", "\r\nERROR\r\n", "& without a letter"},
        {"ATE0\r", "AT&Z\r", "\r\nERROR\r\n", "unknown & command"},
        {"ATE0\r", "ATX9\b4\r", "\r\nOK\r\n", "backspace edits the line"},
        {"", "ATE\b\r", "ATE\b \b\r\r\nOK\r\n", "backspace rubs out on screen"},
        {"", "AT\b\r", "AT\r\r\nOK\r\n", "backspace cannot take back the AT"},
        {"", "A\bT\r", "A\b \bT\r", "backspace after A leaves no command"},
        {"ATE0\r", "AT\x01\x1b\r", "\r\nOK\r\n", "other control characters are dropped"},
        {"ATE0\r", "ATI0\r", "\r\nVantorel vrmodem\r\n\r\nOK\r\n", "name"},
        {"ATE0\r", "ATI\r", "\r\nVantorel vrmodem\r\n\r\nOK\r\n", "I is I0"},
        {"ATE0\r", "ATI2\r", "\r\nOK\r\n", "ROM test: only OK"},
        {"ATE0\r", "ATI5\r", "\r\nERROR\r\n", "no I5"},
        {"ATE0V0\r", "ATI0\r", "Vantorel vrmodem\r\n0\r", "information in digits mode"},
        {"ATE0Q1\r", "ATI0\r", "\r\nVantorel vrmodem\r\n", "quiet keeps information"},
        {"ATE0\r", "ATA\r", "\r\nNO CARRIER\r\n", "nothing to answer"},
        {"ATE0\r", "ATH1\r", "\r\nOK\r\n", "off hook"},
        {"ATE0\r", "ATH2\r", "\r\nERROR\r\n", "no H2"},
        {"ATE0\r", "ATO\r", "\r\nNO CARRIER\r\n", "no call to go back to"},
        {"ATE0\r", "ATO2\r", "\r\nERROR\r\n", "no O2"},
        {"ATE0\r", "ATZ2\r", "\r\nERROR\r\n", "no profile 2"},
        {"ATE0\r", "AT&F&C1&D2\r", "\r\nOK\r\n", "Vantorel's init"},
        {"ATE0\r", "AT&F&C1&D2&K3&W\r", "\r\nOK\r\n", "Vantorel's permanent settings"},
        {"ATE0\r", "AT&F1&W\r", "\r\nOK\r\n", "factory profile 1"},
        {"ATE0\r", "ATL0L3M0M3&C0&D0&D3&K0&K6&S0&S1&W0TP\r", "\r\nOK\r\n", "taken and kept"},
        {"ATE0\r", "ATL4\r", "\r\nERROR\r\n", "L4"},
        {"ATE0\r", "ATM4\r", "\r\nERROR\r\n", "M4"},
        {"ATE0\r", "AT&C2\r", "\r\nERROR\r\n", "&C2"},
        {"ATE0\r", "AT&D4\r", "\r\nERROR\r\n", "&D4"},
        {"ATE0\r", "AT&K7\r", "\r\nERROR\r\n", "&K7"},
        {"ATE0\r", "AT&S2\r", "\r\nERROR\r\n", "&S2"},
        {"ATE0\r", "ATX5\r", "\r\nERROR\r\n", "X5"},
        {"ATE0\r", "ATE00000000000000001\r", "\r\nOK\r\n", "leading zeros"},
        {"ATE0\r", "ATE99999999999999991\r", "\r\nERROR\r\n", "a huge parameter stays huge"},
        {"ATE0\r", "ATE1X9\rAT\r", "\r\nERROR\r\n\r\nOK\r\n", "an ERROR line sets nothing"},
        {"ATE0\r", "ATZ\rAT\r", "\r\nOK\r\nAT\r\r\nOK\r\n", "Z restores the echo"},
        {"ATE0V0Q1\r", "AT&F\r", "\r\nOK\r\n", "&F restores words and results"},
        {"ATE0\r", "ATS3=65\rATE1A", "A\nOKA\nA\nOKA\n", "the line ends with S3"},
        {"ATE0\r", "ATS5=127\rATX9\x7f" "4\r", "\r\nOK\r\n\r\nOK\r\n", "backspace is S5"},
        {"ATE0\r", "ATS3=33S4=34\r", "!\"OK!\"", "results framed by S3 and S4"},
    };
    // Every case is run, with its description attached to any failure.
    for (const Case &c : cases) {
        AtEngine at = After(c.setup);
        EXPECT_EQ(Type(at, c.typed).out, c.out) << c.what;
    }
}

// A/ runs the last accepted line again at once, without waiting for a CR. Inside a line, the A is
// parsed as the answer command instead.
TEST(AtEngine, RepeatsTheLastLineAtOnce) {
    struct Case { const char *setup, *typed, *out, *what; };
    static const Case cases[] = {
        {"ATE0\rATI0\r", "A/", "\r\nVantorel vrmodem\r\n\r\nOK\r\n", "without CR"},
        {"ATE0\rATI0\r", "a/", "\r\nVantorel vrmodem\r\n\r\nOK\r\n", "lower case"},
        {"ATV0\r", "A/", "A/0\r", "echoed"},
        {"ATE0\rATX9\r", "A/A/", "\r\nERROR\r\n\r\nERROR\r\n", "a faulty line repeats its ERROR"},
        {"ATE0\r", "xA/", "\r\nOK\r\n", "after garbage"},
        {"ATE0\rATS7=9\r", "ATS7=20\rA/", "\r\nOK\r\n\r\nOK\r\n", "the newest line"},
        {"ATE0\r", "ATA/\r", "\r\nNO CARRIER\r\n", "inside a line it is A"},
    };
    for (const Case &c : cases) {
        AtEngine at = After(c.setup);
        EXPECT_EQ(Type(at, c.typed).out, c.out) << c.what;
    }
    // When the last line dialed, A/ asks for the same dial again. It prints nothing itself,
    // because a dial's result comes later from the loop.
    AtEngine at = After("ATE0\rATDT5550100\r");
    Typed t = Type(at, "A/");
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(Actions(t.actions), "Dial(5550100)") << "A/ redials";
}

// The longest accepted line is built here.
TEST(AtEngine, AnOverlongLineIsDropped) {
    // 255 characters after AT are a line; one more is ERROR, however long it goes on.
    std::string longest;
    while (longest.size() < AtEngine::MAX_LINE - 1) longest += "Q0";
    // The "Q0" pairs stop at MAX_LINE-1 characters. One E then makes exactly MAX_LINE, which the
    // assertion below checks; this holds only while MAX_LINE is odd.
    longest += "E";
    ASSERT_EQ(longest.size(), AtEngine::MAX_LINE);
    AtEngine at = After("ATE0\rATS7=9\r");
    // Exactly MAX_LINE characters after AT are still run as a line, so the answer is OK.
    EXPECT_EQ(Type(at, "AT" + longest + "\r").out, OK);
    // One character more turns the whole line into ERROR.
    EXPECT_EQ(Type(at, "AT" + longest + "0\r").out, ERROR);
    EXPECT_EQ(Type(at, "AT" + std::string(100000, 'E') + "\r").out, ERROR);
    // A backspace after the line has already gone over the limit cannot shorten it back into
    // range.
    EXPECT_EQ(Type(at, "AT" + longest + "0\b\r").out, ERROR) << "lost once too long";
    // Makes ATS7=9 the last line that was accepted, so the A/ below has a known line to repeat.
    Type(at, "ATS7=9\r");
    // The 300-character line is dropped as ERROR and does not become the line that A/ repeats. A/
    // therefore runs ATS7=9 again, giving OK and leaving S7 at 9.
    EXPECT_EQ(Type(at, "AT" + std::string(300, 'X') + "\rA/").out,
              std::string(ERROR) + OK) << "A/ repeats the last line that was taken";
    EXPECT_EQ(at.Register(7), 9);
}

// Each case starts from a new engine and then checks one register after the line. A faulty line
// leaves the defaults in place, such as S7=50 and S6=2. A shown value always has three digits, and
// "=" with no value sets 0.
TEST(AtEngine, SetsAndShowsRegisters) {
    struct Case { const char *typed, *out; int reg, value; const char *what; };
    static const Case cases[] = {
        {"ATS7=30\r", OK, 7, 30, "set"},
        {"ATS0=1\r", OK, 0, 1, "rings to answer"},
        {"ATS7=255\r", OK, 7, 255, "highest value"},
        {"ATS7=256\r", ERROR, 7, 50, "value out of range"},
        {"ATS7=99999999999\r", ERROR, 7, 50, "value far out of range"},
        {"ATS256=1\r", ERROR, 0, 0, "no register 256"},
        {"ATS255=7\r", OK, 255, 7, "register 255"},
        {"ATS7=\r", OK, 7, 0, "no value is 0"},
        {"ATS2?\r", "\r\n043\r\n\r\nOK\r\n", 2, 43, "escape character"},
        {"ATS3?S4?\r", "\r\n013\r\n\r\n010\r\n\r\nOK\r\n", 3, 13, "two in a line"},
        {"ATS12=25S12?\r", "\r\n025\r\n\r\nOK\r\n", 12, 25, "set, then shown"},
        {"ATS7\r", OK, 7, 50, "names a register"},
        {"ATS7=1 =12\r", OK, 7, 12, "= sets the register last named"},
        {"ATS8 Q0 ?\r", "\r\n002\r\n\r\nOK\r\n", 8, 2, "? shows the register last named"},
        {"AT?\r", "\r\n000\r\n\r\nOK\r\n", 0, 0, "S0 when none was named"},
        {"ATS6=3S7=300\r", ERROR, 6, 2, "nothing of a faulty line is set"},
        {"ATS10?S1?S5?S6?\r",
         "\r\n014\r\n\r\n000\r\n\r\n008\r\n\r\n002\r\n\r\nOK\r\n", 10, 14, "defaults"},
    };
    for (const Case &c : cases) {
        AtEngine at = After("ATE0\r");
        EXPECT_EQ(Type(at, c.typed).out, c.out) << c.what;
        EXPECT_EQ(at.Register(c.reg), c.value) << c.what;
    }
    // In digit mode the register value keeps its CR LF, and only the result that follows turns
    // into a code and CR.
    AtEngine v0 = After("ATE0V0\r");
    EXPECT_EQ(Type(v0, "ATS7?\r").out, "050\r\n0\r");
}

// The accessors turn registers into values the loop uses. The guard time is S12 times 20 ms: 50
// gives 1000, 255 gives 5100 and 0 gives 0. The carrier wait is S7 in seconds: 50 gives 50000 ms
// and 5 gives 5000 ms. The escape character is S2: 43 gives '+', 42 gives '*', and 128 turns the
// escape off.
TEST(AtEngine, RegistersDriveTheLoop) {
    AtEngine at;
    EXPECT_EQ(at.EscapeChar(), '+');
    EXPECT_TRUE(at.EscapeEnabled());
    EXPECT_EQ(at.GuardTimeMs(), 1000);
    EXPECT_EQ(at.WaitForCarrierMs(), 50000);
    EXPECT_EQ(at.ConnectSpeed(), 38400);
    Type(at, "ATS2=42S7=5S12=0\r");
    EXPECT_EQ(at.EscapeChar(), '*');
    EXPECT_EQ(at.GuardTimeMs(), 0);
    EXPECT_EQ(at.WaitForCarrierMs(), 5000);
    Type(at, "ATS2=128S12=255\r");
    EXPECT_FALSE(at.EscapeEnabled());
    EXPECT_EQ(at.GuardTimeMs(), 5100);
    // Z resets the registers that were changed above back to their defaults.
    Type(at, "ATZ\r");
    EXPECT_EQ(at.EscapeChar(), '+');
    EXPECT_EQ(at.GuardTimeMs(), 1000);
}

// The setup changed E, X and S0, so E0, X3 and S00:002 in the profile differ from the defaults.
TEST(AtEngine, ShowsItsSettings) {
    AtEngine at = After("ATE0X3S0=2\r");
    EXPECT_EQ(Type(at, "AT&V\r").out,
              "\r\nACTIVE PROFILE:\r\n"
              "E0 L2 M1 Q0 V1 X3 &C1 &D2 &K3 &S0\r\n"
              "S00:002 S01:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:050\r\n"
              "S08:002 S09:006 S10:014 S11:095 S12:050\r\n"
              "\r\nOK\r\n");
}

// The held flag says whether the loop has a call waiting. A line that dials or goes online prints
// nothing, because its result comes from the loop. Dialing while a call is held is ERROR unless H0
// or Z comes earlier in the same line.
TEST(AtEngine, AsksTheLoopForCalls) {
    struct Case { bool held; const char *typed, *out, *actions; const char *what; };
    static const Case cases[] = {
        {false, "ATDT5550100\r", "", "Dial(5550100)", "tone"},
        {false, "ATDP555-0100\r", "", "Dial(555-0100)", "pulse, dashes kept"},
        {false, "ATD 555 0100\r", "", "Dial(5550100)", "spaces ignored"},
        {false, "atdt bbs.Example.org:23\r", "", "Dial(bbs.Example.org:23)", "a host, case kept"},
        {false, "ATDT1,2W3;\r", "", "Dial(1,2W3;)", "modifiers left in"},
        {false, "ATDTT1\r", "", "Dial(T1)", "only the first T is the method"},
        {false, "ATE1DT1\r", "", "Dial(1)", "commands before D run"},
        {false, "ATX9DT1\r", ERROR, "", "a faulty line does not dial"},
        {false, "ATD\r", ERROR, "", "no number"},
        {false, "ATDT\r", ERROR, "", "no number after the method"},
        {false, "ATDT  \r", ERROR, "", "spaces are no number"},
        {true, "ATDT1\r", ERROR, "", "a call is held"},
        {true, "ATH0DT1\r", "", "Hangup Dial(1)", "hang up, then dial"},
        {true, "ATZDT1\r", "", "Reset Dial(1)", "reset, then dial"},
        {false, "ATH\r", OK, "Hangup", "on hook already"},
        {false, "ATH0\r", OK, "Hangup", "H0 is H"},
        {true, "ATH\r", "\r\nNO CARRIER\r\n", "Hangup", "the held call ends"},
        {true, "ATH0E0\r", "\r\nNO CARRIER\r\n", "Hangup", "the rest of the line runs"},
        {true, "ATH0H0\r", "\r\nNO CARRIER\r\n", "Hangup Hangup", "one call dropped"},
        {true, "ATH1\r", OK, "", "H1 keeps the call"},
        {true, "ATO\r", "", "Online", "back online"},
        {true, "ATO0\r", "", "Online", "O0"},
        {true, "ATO1\r", "", "Online", "O1 retrains: online too"},
        {true, "ATE1OZ\r", "", "Online", "O ends the line"},
        {true, "ATH0O\r", "\r\nNO CARRIER\r\n", "Hangup", "nothing left to go back to"},
        {false, "ATO\r", "\r\nNO CARRIER\r\n", "", "no call"},
        {true, "ATZ\r", OK, "Reset", "reset"},
        {true, "ATA\r", "\r\nNO CARRIER\r\n", "", "nothing rings"},
        {true, "ATS7=10\r", OK, "", "settings while a call is held"},
    };
    // The held flag is applied before ATE0, so each case starts with the held state it names.
    for (const Case &c : cases) {
        AtEngine at = After("ATE0\r", c.held);
        Typed t = Type(at, c.typed);
        EXPECT_EQ(t.out, c.out) << c.what;
        EXPECT_EQ(Actions(t.actions), c.actions) << c.what;
    }
}

// Result turns an outcome reported by the loop into text, following X, V and Q and the speed given
// to the constructor. For example, X0 reports Busy as NO CARRIER. With V0, CONNECT is 10 at 2400
// and 12 at 9600, but only 1 under X0.
TEST(AtEngine, ResultsFollowXVAndQ) {
    using R = ModemResult;
    struct Case { const char *setup; long speed; R code; const char *out; };
    static const Case cases[] = {
        {"", 38400, R::Connect, "\r\nCONNECT 38400\r\n"},
        {"ATX0\r", 38400, R::Connect, "\r\nCONNECT\r\n"},
        {"ATX1\r", 38400, R::Connect, "\r\nCONNECT 38400\r\n"},
        {"ATX0\r", 38400, R::Busy, "\r\nNO CARRIER\r\n"},
        {"ATX0\r", 38400, R::NoDialTone, "\r\nNO CARRIER\r\n"},
        {"ATX0\r", 38400, R::NoAnswer, "\r\nNO CARRIER\r\n"},
        {"ATX0\r", 38400, R::Ring, "\r\nRING\r\n"},
        {"ATX1\r", 38400, R::Busy, "\r\nNO CARRIER\r\n"},
        {"ATX2\r", 38400, R::NoDialTone, "\r\nNO DIALTONE\r\n"},
        {"ATX2\r", 38400, R::Busy, "\r\nNO CARRIER\r\n"},
        {"ATX3\r", 38400, R::Busy, "\r\nBUSY\r\n"},
        {"ATX3\r", 38400, R::NoDialTone, "\r\nNO CARRIER\r\n"},
        {"ATX3\r", 38400, R::NoAnswer, "\r\nNO ANSWER\r\n"},
        {"", 38400, R::Busy, "\r\nBUSY\r\n"},
        {"", 38400, R::NoDialTone, "\r\nNO DIALTONE\r\n"},
        {"", 38400, R::NoAnswer, "\r\nNO ANSWER\r\n"},
        {"", 38400, R::NoCarrier, "\r\nNO CARRIER\r\n"},
        {"", 38400, R::Error, "\r\nERROR\r\n"},
        {"", 2400, R::Connect, "\r\nCONNECT 2400\r\n"},
        {"ATV0\r", 38400, R::Connect, "1\r"},
        {"ATV0\r", 2400, R::Connect, "10\r"},
        {"ATV0\r", 9600, R::Connect, "12\r"},
        {"ATV0X0\r", 9600, R::Connect, "1\r"},
        {"ATV0\r", 38400, R::Busy, "7\r"},
        {"ATV0\r", 38400, R::NoAnswer, "8\r"},
        {"ATV0X0\r", 38400, R::NoAnswer, "3\r"},
        {"ATQ1\r", 38400, R::Connect, ""},
        {"ATQ1\r", 38400, R::NoCarrier, ""},
    };
    for (const Case &c : cases) {
        // The speed goes to the constructor, and the setup sets X, V or Q before the result is
        // asked for.
        AtEngine at = After(c.setup, false, c.speed);
        std::string out;
        at.Result(c.code, out);
        EXPECT_EQ(out, c.out) << c.setup << " " << int(c.code) << " at " << c.speed;
    }
}

}  // namespace

namespace {

// The terminal's emulation, which picks the terminal type a telnet host is told.
TEST(AtEngine, LearnsTheTerminalEmulation) {
    // The emulation starts at 1, and +VTERM accepts only 0 to 3 with an "=". A null out skips the
    // output check for the case with several lines, where only the value kept through ATZ and AT&F
    // matters.
    struct Case { const char *typed, *out; int emulation; const char *what; };
    static const Case cases[] = {
        {"", "", 1, "ANSI until told"},
        {"AT+VTERM=3\r", OK, 3, "VT-100"},
        {"at+vterm=0\r", OK, 0, "lower case, TTY"},
        {"AT+VTERM=3E0\r", OK, 3, "other commands may follow"},
        {"AT+VTERM=4\r", ERROR, 1, "no such emulation"},
        {"AT+VTERM3\r", ERROR, 1, "the = is needed"},
        {"AT+VTERX=3\r", ERROR, 1, "unknown extended command"},
        {"AT+VTERM=3\rATZ\rAT&F\r", nullptr, 3, "a reset keeps what the terminal said"},
    };
    for (const Case &c : cases) {
        AtEngine at = After("ATE0\r");
        std::string out = Type(at, c.typed).out;
        // Cases whose output is null are checked only for the emulation they leave behind.
        if (c.out) {
            EXPECT_EQ(out, c.out) << c.what;
        }
        EXPECT_EQ(at.TerminalEmulation(), c.emulation) << c.what;
    }
}

}  // namespace
