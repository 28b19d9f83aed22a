// The sender's attention string, replayed by the receiver on every receive error: its pauses
// give way at once to ESC, a lost carrier and the termination signal, and one replay is held
// to a few seconds however many pauses the sender put in.
#include <gtest/gtest.h>

#include <string>

#include "config/config_record.h"
#include "platform/serial/serial.h"
#include "platform/serial/fake_backend.h"
#include "port/comm_port.h"
#include "transfer/line_io.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {

const std::string Cancel = std::string(10, '\x18') + std::string(10, '\x08');

std::string attention;
int Replay(int, const char *)
{
    SendAttention(attention.c_str());
    return 0;
}

int peeks = 0;
int PeekNothing()
{
    ++peeks;
    return 0;
}
int PeekEsc() { return 0x011B; }
int PeekTerminate()
{
    XferTerminateRequested = 1;
    return 0;
}
int ReadEsc() { return 0x011B; }

class AttentionReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        Config.IgnoreCarrier = 0;
        OpenPort(2, 9600, 0, 8, 1);
    }
    void TearDown() override
    {
        XferSetKeyboard(nullptr);
        ClosePort();
        FlushPort();
        SerialBackend = &TermiosSerial;
    }
    // Replays s; what went out on the line and the run's result.
    std::pair<std::string, int> Run(const std::string &s, const XferKeyboardOps &keys)
    {
        attention = s;
        XferSetKeyboard(&keys);
        FakeLine.TakeWire();
        int result = XferRecoveryPoint(Replay, XFER_ZMODEM, "");
        std::vector<uint8_t> wire = FakeLine.TakeWire();
        return {std::string(wire.begin(), wire.end()), result};
    }
};

TEST_F(AttentionReplay, APauseGivesWayToEscLostCarrierAndTermination)
{
    struct Case {
        const char *what;
        XferKeyboardOps keys;
        int modemStatus;
    };
    const Case cases[] = {
        {"ESC", {PeekEsc, ReadEsc}, 0xB0},
        {"termination", {PeekTerminate, ReadEsc}, 0xB0},
        {"carrier", {PeekNothing, ReadEsc}, 0x30},
    };
    for (const Case &c : cases) {
        FakeLine.modemStatus = c.modemStatus;
        auto [wire, result] = Run(std::string("A\xDE" "B\xDE" "C"), c.keys);
        // Nothing after the first pause went out but the cancel.
        EXPECT_EQ(wire, "A" + Cancel) << c.what;
        EXPECT_EQ(result, 128) << c.what;
        EXPECT_EQ(XferTerminateRequested.load(), 0) << c.what;
    }
}

TEST_F(AttentionReplay, OneReplayPausesNoLongerThanTheCapHoweverManyPausesItHolds)
{
    const XferKeyboardOps quiet = {PeekNothing, ReadEsc};
    // The keyboard is looked at all through a pause: the looks measure the time paused.
    peeks = 0;
    auto one = Run(std::string(1, '\xDE'), quiet);
    int onePause = peeks;
    peeks = 0;
    auto capped = Run(std::string(AttentionTimeCapMs / 1000, '\xDE'), quiet);
    int atCap = peeks;
    peeks = 0;
    auto hostile = Run(std::string(32, '\xDE') + "Z", quiet);
    EXPECT_EQ(hostile.second, 0);
    EXPECT_EQ(hostile.first, "Z");  // the bytes still go out
    EXPECT_GT(atCap, onePause);
    EXPECT_EQ(peeks, atCap);
}

}
