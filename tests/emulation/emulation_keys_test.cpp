// Keys of the VT-100 and Quorix emulations: what goes out on the line for each key and mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "emu_harness.h"
#include "platform/serial.h"
#include "platform/serial_fake.h"
#include "platform/sync.h"
#include "port/comm_port.h"

using namespace emu_test;

namespace {

// Each pause requested through PortSleep, in milliseconds, followed by a space. The tests compare
// the whole string.
std::string &Pauses() {
    static std::string pauses;
    return pauses;
}

// Opens COM2 on the fake serial line with RTS/CTS, pacing and echo off. The log from opening and
// any pauses are cleared, so a test sees only what the keys cause.
class EmulationKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ClosePort();
        ResetProgramState();
        FlushPort();
        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        PortSleep = [](int ms) { Pauses() += std::to_string(ms) + " "; };
        unsetenv("VR_COM2");
        Config.RtsCts = 0;
        Config.Pacing = 0;
        Config.Echo = 0;
        OpenPort(2, 9600, 0, 8, 1);
        // Discards the log entries made while opening the port.
        FakeLine.TakeLog();
        Pauses().clear();
    }
    // Closes the port before putting back the real serial backend and sleep, so later tests do not
    // use the fake.
    void TearDown() override {
        ClosePort();
        SerialBackend = &TermiosSerial;
        PortSleep = SleepMs;
    }
    // Returns the bytes written to the fake line. Each case relies on getting only the bytes
    // written since the previous call.
    static std::string Wire() {
        std::vector<uint8_t> bytes = FakeLine.TakeWire();
        return std::string(bytes.begin(), bytes.end());
    }
};

// The defaults give application cursor keys, F1 to F4 as PF1 to PF4, and Backspace as DEL. The
// table lists the values in positional order: vt52, keypadState, newLine, keypadApp, cursorApp,
// pfKeys, bsDel.
struct Vt100KeyCase {
    const char *what;
    int key;
    std::string wire;
    int vt52 = 0, keypadState = 0, newLine = 0;
    int keypadApp = 0, cursorApp = 1, pfKeys = PF_FKEY, bsDel = 1;
};

TEST_F(EmulationKeys, Vt100MapKeyRows) {
    const std::string E = "\x1b";
    // The low byte of a key code is its character, or 0 for an extended key. For example, 0x4737
    // is keypad 7 carrying '7'.
    const Vt100KeyCase cases[] = {
        {"Enter goes on", 0x1C0D, ""},
        {"Enter in new-line mode", 0x1C0D, "\r\n", 0, 0, 1},
        {"Delete", 0x5300, "\x7f"},
        {"Backspace is DEL", 0x0E08, "\x7f"},
        {"Backspace goes on", 0x0E08, "", 0, 0, 0, 0, 1, PF_FKEY, 0},
        {"Up, application", 0x4800, E + "OA"},
        {"Left, application", 0x4B00, E + "OD"},
        {"Home, application: goes on", 0x4700, ""},
        {"Up, normal", 0x4800, E + "[A", 0, 0, 0, 0, 0},
        {"Right, normal", 0x4D00, E + "[C", 0, 0, 0, 0, 0},
        {"Home, normal", 0x4700, E + "[H", 0, 0, 0, 0, 0},
        {"End, normal", 0x4F00, E + "[K", 0, 0, 0, 0, 0},
        {"Ctrl-Home, normal", 0x7700, E + "[L", 0, 0, 0, 0, 0},
        {"Ctrl-PgUp, normal", 0x8400, E + "[M", 0, 0, 0, 0, 0},
        {"Ctrl-PgDn, normal", 0x7600, E + "[H" + E + "[2J", 0, 0, 0, 0, 0},
        {"keypad 7, numeric: goes on", 0x4737, ""},
        {"keypad 7, application", 0x4737, E + "Ow", 0, 0, 0, 1},
        {"keypad +, application", 0x4E2B, E + "OM", 0, 0, 0, 1},
        {"keypad ., application", 0x532E, E + "On", 0, 0, 0, 1},
        {"keypad *, application", 0x372A, E + "Ol", 0, 0, 0, 1},
        {"F1 is PF1", 0x3B00, E + "OP"},
        {"F4 is PF4", 0x3E00, E + "OS"},
        {"F5 goes on", 0x3F00, ""},
        {"PF off: F1 goes on", 0x3B00, "", 0, 0, 0, 0, 1, PF_OFF},
        {"Shift-F2 row", 0x5500, E + "OQ", 0, 0, 0, 0, 1, PF_SHIFT_FKEY},
        {"Shift row: F2 goes on", 0x3C00, "", 0, 0, 0, 0, 1, PF_SHIFT_FKEY},
        {"Ctrl-F3 row", 0x6000, E + "OR", 0, 0, 0, 0, 1, PF_CTRL_FKEY},
        {"Alt-F4 row", 0x6B00, E + "OS", 0, 0, 0, 0, 1, PF_ALT_FKEY},
        {"VT52 F1", 0x3B00, E + "P", 1},
        {"VT52 F4", 0x3E00, E + "S", 1},
        {"VT52 Up", 0x4800, E + "A", 1},
        {"VT52 Left", 0x4B00, E + "D", 1},
        {"VT52 Home goes on", 0x4700, "", 1, 0, 0, 0, 0},
        {"VT52 keypad 5, keypad state on", 0x4C35, E + "?u", 1, 1},
        {"VT52 keypad 5, keypad state off", 0x4C35, "", 1, 0, 0, 1},
        {"VT52 Delete", 0x5300, "\x7f", 1},
        {"a letter goes on", 0x1E61, ""},
    };
    for (const Vt100KeyCase &c : cases) {
        FreshScreen(EMULATION_VT100);
        Vt100Emu.vt52 = c.vt52;
        Vt100Emu.keypadState = c.keypadState;
        Vt100Emu.newLineMode = c.newLine;
        Vt100Settings.KeypadApplication = int16_t(c.keypadApp);
        Vt100Settings.CursorKeysApplication = int16_t(c.cursorApp);
        Vt100Settings.PfKeys = int16_t(c.pfKeys);
        Vt100Settings.BackspaceDel = int16_t(c.bsDel);
        // MapKey returns 0 when it sent bytes, and returns the key unchanged when nothing went out
        // and the key goes on.
        int result = ActiveEmulation().MapKey(c.key);
        EXPECT_EQ(Wire(), c.wire) << c.what;
        EXPECT_EQ(result, c.wire.empty() ? c.key : 0) << c.what;
    }
}

TEST_F(EmulationKeys, Vt100CommandPacingAfterEachCharacter) {
    FreshScreen(EMULATION_VT100);
    // A command pacing of 40 applies after each byte of the three-byte ESC O P, giving three
    // pauses. The general Config.Pacing of 7 produces none.
    Vt100Settings.CommandPacing = 40;
    Config.Pacing = 7;
    EXPECT_EQ(ActiveEmulation().MapKey(0x3B00), 0);
    EXPECT_EQ(Wire(), "\x1bOP");
    EXPECT_EQ(Pauses(), "40 40 40 ");
    Pauses().clear();
    ActiveEmulation().MapKey(0x5300);
    EXPECT_EQ(Pauses(), "") << "DEL goes unpaced";
}

TEST_F(EmulationKeys, QuorixRemoteKeyTable) {
    struct Case { int key; std::string sent; };
    const std::string E = "\x1b";
    const Case cases[] = {
        {0x1E00, E + "A"},        {0x2C00, E + "Z"},        {0x011B, E + E},
        {0x0F00, E + "t"},        {0x4800, E + "w"},        {0x5000, E + "z"},
        {0x4B00, E + "<"},        {0x4D00, E + ">"},        {0x4700, E + "h"},
        {0x4F00, E + "e"},        {0x4900, E + "u"},        {0x5100, E + "n"},
        {0x5200, E + "i"},        {0x5300, E + "d"},        {0x2E03, E + "c"},
        {0x8300, E + "y"},        {0x3B00, E + "1"},        {0x4400, E + "0"},
        {0x8500, E + "-"},        {0x8600, E + "="},        {0x5400, E + "s" + E + "!"},
        {0x5500, E + "s" + E + "@"}, {0x8800, E + "s" + E + "+"}, {0x5E00, E + "l" + E + "!"},
        {0x8A00, E + "l" + E + "+"}, {0x6800, E + "a" + E + "!"}, {0x7100, E + "a" + E + ")"},
        {0x8B00, E + "a" + E + "_"},
    };
    FreshScreen(EMULATION_QUORIX);
    // Remote keyboard on. Each table key must send its sequence and return 0.
    QuorixRemoteKeyboard = 1;
    for (const Case &c : cases) {
        Out().sent.clear();
        EXPECT_EQ(ActiveEmulation().MapKey(c.key), 0) << std::hex << c.key;
        EXPECT_EQ(Out().sent, c.sent) << std::hex << c.key;
    }
    Out().sent.clear();
    // A key missing from the table is returned unchanged and sends nothing.
    EXPECT_EQ(ActiveEmulation().MapKey(0x7800), 0x7800) << "Alt-1 is not in the table";
    EXPECT_EQ(Out().sent, "");

    std::set<int> keys;
    // The set drops duplicate keys, so 88 entries mean 88 distinct keys, each with a sequence
    // starting with ESC.
    for (const QuorixKey &k : QuorixRemoteKeys) {
        keys.insert(k.key);
        EXPECT_EQ(k.sequence[0], '\x1b');
    }
    EXPECT_EQ(keys.size(), 88u) << "88 different keys";
}

TEST_F(EmulationKeys, QuorixLocalKeyboardSendsNothing) {
    FreshScreen(EMULATION_QUORIX);
    EXPECT_EQ(QuorixRemoteKeyboard, 0);
    // With the local keyboard, even F1 is returned unchanged and nothing is sent.
    EXPECT_EQ(ActiveEmulation().MapKey(0x3B00), 0x3B00);
    EXPECT_EQ(Out().sent, "");
}

TEST_F(EmulationKeys, QuorixAltMinusToggles) {
    FreshScreen(EMULATION_QUORIX);
    for (int expected : {1, 0}) {
        // Queued so that the message shown by the toggle ends at once. The key is used up, so
        // PeekKeyCode finds nothing.
        Screen().PushKey(0x1E61);  // ends the message's wait and is used up by it
        EXPECT_EQ(ActiveEmulation().MapKey(QUORIX_TOGGLE_KEY), QUORIX_TOGGLE_KEY)
            << "the key itself goes on";
        EXPECT_EQ(QuorixRemoteKeyboard, expected);
        EXPECT_EQ(PeekKeyCode(), 0) << "the key that ended the message is consumed";
        EXPECT_EQ(Out().sent, "");
    }
    // Even with the remote keyboard on, selecting Quorix again turns it back to local.
    QuorixRemoteKeyboard = 1;
    SelectEmulation(EMULATION_QUORIX);
    EXPECT_EQ(QuorixRemoteKeyboard, 0) << "every start is local";
}

}  // namespace

// What the host asks for (DECCKM, DECKPAM) is what the keys send.
TEST_F(EmulationKeys, Vt100KeysFollowTheHostsModes) {
    FreshScreen(EMULATION_VT100);
    Vt100Settings.CursorKeysApplication = 0;
    Vt100Settings.KeypadApplication = 0;
    // ESC[?1h and ESC = switch the cursor keys and keypad to application mode, overriding the
    // settings cleared above.
    Feed("\x1b[?1h\x1b=");
    EXPECT_EQ(ActiveEmulation().MapKey(0x4800), 0);
    EXPECT_EQ(ActiveEmulation().MapKey(0x4737), 0);
    EXPECT_EQ(Wire(), "\x1bOA\x1bOw");
    // ESC[?1l and ESC > switch both back. Up sends ESC[A, and keypad 7 sends nothing and is
    // returned.
    Feed("\x1b[?1l\x1b>");
    EXPECT_EQ(ActiveEmulation().MapKey(0x4800), 0);
    EXPECT_EQ(ActiveEmulation().MapKey(0x4737), 0x4737);
    EXPECT_EQ(Wire(), "\x1b[A");
}
