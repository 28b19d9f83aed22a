// Bytes on the wire, and the pauses between them, for the paced sender and modem set-up.
#include <gmock/gmock.h>

#include <cstring>

#include "fake_port.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The cases show the rules. ^ before a letter of either case sends the control code (^M is 0D, ^a
// is 01, ^z is 1A). ^~ writes nothing and sleeps 500. ^ before anything else, or at the end, is
// written as 5E. In "^^M" the second ^ then starts ^M. Each written byte and each ^~ is followed
// by a sleep of Pacing, and a negative pacing sleeps 0.
TEST_F(FakePortTest, SendPacedCaretNotationAndPacing)
{
    struct Case {
        const char *text;
        int pacing;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { "ATZ^M", 5, { "write 41", "sleep 5", "write 54", "sleep 5", "write 5A", "sleep 5",
                        "write 0D", "sleep 5" } },
        { "a^1", 5, { "write 61", "sleep 5", "write 5E", "sleep 5", "write 31", "sleep 5" } },
        { "^~", 5, { "sleep 500", "sleep 5" } },
        { "A^~B", 0, { "write 41", "sleep 0", "sleep 500", "sleep 0", "write 42", "sleep 0" } },
        { "x^", 2, { "write 78", "sleep 2", "write 5E", "sleep 2" } },
        { "^a^z", 1, { "write 01", "sleep 1", "write 1A", "sleep 1" } },
        { "^^M", 1, { "write 5E", "sleep 1", "write 0D", "sleep 1" } },
        { "^[", 1, { "write 5E", "sleep 1", "write 5B", "sleep 1" } },
        { "", 5, {} },
        { "\xE9", -3, { "write E9", "sleep 0" } },
        { "^\xE9^@^`", 1, { "write 5E", "sleep 1", "write E9", "sleep 1", "write 5E", "sleep 1",
                           "write 40", "sleep 1", "write 5E", "sleep 1", "write 60", "sleep 1" } },
    };
    OpenQuietly();
    for (const Case &c : cases) {
        // Pacing is a 16-bit field in the shared Config, so every case sets it before sending.
        Config.Pacing = static_cast<int16_t>(c.pacing);
        SendPaced(c.text);
        EXPECT_THAT(FakeLine.TakeLog(), ElementsAreArray(c.log)) << c.text;
    }
}

TEST_F(FakePortTest, InitModemWakesTheModemThenSendsTheInitString)
{
    std::strcpy(Config.ModemInit, "AT&F^M");
    Config.Pacing = 0;
    OpenQuietly();
    InitModem();
    // The expected order is: a pause, three bare CRs, a pause, the init string sent paced as
    // SendPaced would send it, and a final pause and CR.
    EXPECT_THAT(FakeLine.TakeLog(),
                ElementsAre("sleep 500", "write 0D", "write 0D", "write 0D", "sleep 500",
                            "write 41", "sleep 0", "write 54", "sleep 0", "write 26", "sleep 0",
                            "write 46", "sleep 0", "write 0D", "sleep 0", "sleep 500", "write 0D"));
}

TEST_F(FakePortTest, InitModemStopsAtTheEndOfAFullLengthString)
{
    // Leaving no NUL in the array tests that InitModem's scan of the string is bounded by the
    // array's size.
    std::memset(Config.ModemInit, 'A', sizeof Config.ModemInit);  // no terminating NUL
    Config.Pacing = 0;
    OpenQuietly();
    InitModem();
    // 3 wake-up CRs, every byte of the array, and the closing CR: the string ends where the array
    // ends.
    EXPECT_EQ(FakeLine.TakeWire().size(), 3u + sizeof Config.ModemInit + 1u);
    // Puts a terminated string back into the shared Config.
    std::strcpy(Config.ModemInit, "ATZ^M");
}

TEST_F(FakePortTest, TransferCountersCountBothDirections)
{
    OpenQuietly();
    ResetTransferCounters();
    uint8_t block[100] = {};
    SendBlock(block, sizeof block);
    SendByteRaw(1);
    FakeLine.Feed("0123456789");
    EXPECT_EQ(PollReceived(), 10);
    // 100 from the block plus 1 from SendByteRaw; the 10 received bytes count once PollReceived
    // has pumped them in.
    EXPECT_EQ(TotalSent(), 101);
    EXPECT_EQ(TotalReceived(), 10);
    // Right after the reset less than a second has passed: no rate yet.
    EXPECT_EQ(SendCps(0), 0);
    ResetTransferCounters();
    EXPECT_EQ(TotalSent(), 0);
    EXPECT_EQ(TotalReceived(), 0);
}

}
