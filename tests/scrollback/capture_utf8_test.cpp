// Capture files in a UTF-8 locale: box drawing as its Unicode characters, CP437 bytes when the
// setting asks for them, and the line timestamps.
#include <gtest/gtest.h>

#include <ctime>

#include "config/user_settings.h"
#include "scrollback/capture.h"
#include "scrollback_fixture.h"
#include "session/commands.h"

namespace {

// 2026-12-16 21:05:09.042 UTC, then a second and 250 ms more at each reading.
int readings = 0;
std::chrono::system_clock::time_point FixedClock()
{
    // readings++ yields the old count, so the first reading adds nothing and each later one adds
    // 1250 ms: the stamps fall 42 ms, then 292 ms, then 542 ms past successive seconds.
    return std::chrono::system_clock::from_time_t(1797455109) + std::chrono::milliseconds(42) +
           std::chrono::milliseconds(1250) * readings++;
}

class CaptureUtf8Test : public ScrollBackSession {
protected:
    void SetUp() override
    {
        ScrollBackSession::SetUp();
        Settings.utf8Locale = true;
        // TZ is set to UTC and tzset reloads it, so stamps printed in local time show +00:00 as
        // the ISO test expects.
        tz = std::make_unique<ScopedEnv>("TZ", "UTC");
        tzset();
        CaptureClock = FixedClock;
        // The count goes back to 0 so every test sees the same first reading.
        readings = 0;
    }
    void TearDown() override
    {
        // Settings returns to its defaults, so the locale, charset and stamp choices made here do
        // not reach other tests.
        Settings = UserSettings{};
        CaptureClock = std::chrono::system_clock::now;
        // Dropping the override and calling tzset again lets later tests read the zone afresh.
        tz.reset();
        tzset();
        ScrollBackSession::TearDown();
    }
    // A bulletin-board box: CP437 double lines around a title, a shaded row, a wrapped line.
    void ReceiveBoard()
    {
        Receive("\xC9\xCD\xCD\xCD\xCD\xBB\r\n");
        Receive("\xBA Caf\x82 \xBA\r\n");
        Receive("\xC8\xCD\xCD\xCD\xCD\xBC\r\n");
        // The hex escape is split from the 5 because a hex escape runs on through every hex digit
        // that follows.
        Receive("\xB0\xB1\xB2\xDB \xAB\xFB\xE3 \x9C" "5\r\n");
        // 80 bytes fill one screen row, so this line wraps and "end" lands on a row of its own.
        Receive(std::string(80, '\xC4') + "end\r\n");
    }
    std::unique_ptr<ScopedEnv> tz;
};

TEST_F(CaptureUtf8Test, Utf8WithTimesMatchesTheGoldenFile)
{
    Settings.captureStamps = STAMP_TIME;
    ASSERT_EQ(CaptureControl("board.cap"), 0);
    ReceiveBoard();
    RunCommand("CAPTURE");
    EXPECT_EQ(Read(Path("board.cap")), Read(VR_TEST_SOURCE_DIR "/scrollback/golden/capture_utf8.txt"));
}

TEST_F(CaptureUtf8Test, Iso8601Stamps)
{
    Settings.captureStamps = STAMP_ISO8601;
    ASSERT_EQ(CaptureControl("iso.cap"), 0);
    // The empty middle line is still captured with its own stamp and a space, so each line takes
    // one clock reading.
    Receive("one\r\n\r\ntwo\r\n");
    RunCommand("CAPTURE");
    const std::string text = Read(Path("iso.cap"));
    EXPECT_EQ(text, "2026-12-16T21:05:09.042+00:00 one\n"
                    "2026-12-16T21:05:10.292+00:00 \n"
                    "2026-12-16T21:05:11.542+00:00 two\n");
}

TEST_F(CaptureUtf8Test, Cp437KeptWhenTheSettingSaysSo)
{
    Settings.keepCp437 = true;
    ASSERT_EQ(CaptureControl("dos.cap"), 0);
    // keepCp437 makes the capture write the received bytes unchanged, with only CR LF turned into
    // LF.
    Receive("\xC9\xCD\xBB Caf\x82\r\n");
    RunCommand("CAPTURE");
    EXPECT_EQ(Read(Path("dos.cap")), "\xC9\xCD\xBB Caf\x82\n");
}

TEST_F(CaptureUtf8Test, BytesKeptInAnotherLocale)
{
    // With utf8Locale off, the bytes reach the file unconverted even though keepCp437 is not set.
    Settings.utf8Locale = false;
    ASSERT_EQ(CaptureControl("plain.cap"), 0);
    Receive("\xC9\xCD\xBB\r\n");
    RunCommand("CAPTURE");
    EXPECT_EQ(Read(Path("plain.cap")), "\xC9\xCD\xBB\n");
}

TEST(UserSettings, FileValues)
{
    struct Case { const char *text; bool cp437; int stamps; bool good; };
    // The empty text, comments, unknown keys and lines without '=' leave the defaults and still
    // succeed, while names and values are read in any case.
    const Case cases[] = {
        {"", false, STAMP_OFF, true},
        {"FileCharset = cp437\nCaptureTimestamps = time\n", true, STAMP_TIME, true},
        {"  filecharset=UTF-8  # comment\r\ncapturetimestamps = ISO8601\r\n", false, STAMP_ISO8601, true},
        {"# FileCharset = cp437\nUnknown = 3\nno equals sign\n", false, STAMP_OFF, true},
        {"FileCharset = latin1\nCaptureTimestamps = hourly\n", false, STAMP_OFF, false},
    };
    for (const Case &c : cases) {
        UserSettings s;
        std::string problem;
        EXPECT_EQ(ParseUserSettings(c.text, s, problem) == 0, c.good) << c.text;
        EXPECT_EQ(s.keepCp437, c.cp437) << c.text;
        EXPECT_EQ(s.captureStamps, c.stamps) << c.text;
        if (!c.good) {
            // Only the failing case has its message checked; it names FileCharset, and neither bad
            // value is applied.
            EXPECT_EQ(problem, "VR.INI: FileCharset cannot be \"latin1\"");
        }
    }
}

}
