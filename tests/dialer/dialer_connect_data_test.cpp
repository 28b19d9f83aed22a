// What the far end sends right after the modem's CONNECT is the terminal's: the dialer takes
// the result line (and its line feed) and leaves every later byte queued for the session.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dialer/dialer.h"
#include "dialer_fixture.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"

namespace {

// Everything queued or still arriving on the line, until it has been quiet for a while.
std::string DrainLine()
{
    std::string got;
    while (WaitReceived(300) > 0) {
        uint8_t buf[256];
        int n = ReadReceived(buf, sizeof buf);
        got.append(reinterpret_cast<const char *>(buf), static_cast<size_t>(n));
    }
    return got;
}

// A key once the call is up ends the connect tune (a key before it would skip the entry).
std::thread EndTuneOnConnect(DialerWorld &w)
{
    return std::thread([&w] {
        for (int i = 0; i < 6000 && w.console.Title().rfind("Connected", 0) != 0; ++i)
            SleepMs(10);
        w.console.PushKey(' ');
    });
}

const std::string Banner = "Welcome to the Night Owl\r\nlogin: ";
const std::string FirstLine = "Welcome to the Night Owl\r\n";

TEST(DialerConnectData, BytesInTheSameWriteAsConnectStayForTheTerminal)
{
    struct Case { const char *after; std::string expected; const char *what; };
    const Case cases[] = {
        {"\r\n", FirstLine, "the result's line feed is the result's"},
        {"\r", FirstLine, "a modem that ends results with CR alone"},
        {"\r\n\r\n", "\r\n" + FirstLine, "a blank line of the host's stays"},
        {"\r\n\n", "\n" + FirstLine, "only one line feed is the result's"},
    };
    for (const Case &c : cases) {
        DialerWorld w;
        ScriptedModem modem;
        ASSERT_TRUE(modem.Ok());
        w.UseModem(modem);
        // The modem writes "\r\n" + result + "\r\n" at once, so the host's first line rides
        // along in the same write and ends with the modem's closing "\r\n".
        modem.QueueDialResult("CONNECT 14400/ARQ" + std::string(c.after) + "Welcome to the Night Owl");
        w.Entry(0, "Night Owl", "5551234");
        w.book->Marks[0] = 1;
        std::thread tune = EndTuneOnConnect(w);
        EXPECT_EQ(DialMarked(0, 10), 1) << c.what;
        tune.join();
        EXPECT_EQ(DrainLine(), c.expected) << c.what;
    }
}

TEST(DialerConnectData, BytesThatFollowConnectAfterAPauseStayForTheTerminal)
{
    for (int pauseMs : {0, 5, 40, 150}) {
        DialerWorld w;
        ScriptedModem modem;
        ASSERT_TRUE(modem.Ok());
        w.UseModem(modem);
        modem.QueueDialResult("");  // the result comes from the thread below
        w.Entry(0, "Night Owl", "5551234");
        w.book->Marks[0] = 1;
        std::thread host([&] {
            modem.WaitForDials(1, 60000);
            modem.Say("\r\nCONNECT 2400\r\n");
            SleepMs(pauseMs);
            modem.Say(Banner);
        });
        std::thread tune = EndTuneOnConnect(w);
        EXPECT_EQ(DialMarked(0, 10), 1) << pauseMs;
        host.join();
        tune.join();
        EXPECT_EQ(DrainLine(), Banner) << "banner " << pauseMs << " ms after CONNECT";
    }
}

}  // namespace
