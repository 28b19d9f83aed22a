/*
 * Checks how the dialer reads modem result lines against a ConfigRecord of response texts. It also
 * checks the in-place upper-casing of those texts and the speed taken from a CONNECT line.
 * ModemConfig fills a record with one connect text, four no-connect texts and an error text. Each
 * test then classifies lines against that record and compares the verdict and matched text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/config_record.h"
#include "dialer/modem_response.h"

namespace {

ConfigRecord ModemConfig(const char *connect)
{
    // Zero-initialised first, so every text not set below is empty.
    ConfigRecord cfg{};
    std::strcpy(cfg.ConnectString, connect);
    std::strcpy(cfg.NoConnect1, "NO CARRIER");
    std::strcpy(cfg.NoConnect2, "NO DIALTONE");
    std::strcpy(cfg.NoConnect3, "NO ANSWER");
    std::strcpy(cfg.NoConnect4, "VOICE");
    std::strcpy(cfg.ModemErrorString, "ERROR");
    return cfg;
}

TEST(DialerResponse, Classification)
{
    // Each row gives the connect text, the line, the expected verdict and matched text, and a
    // label for failures. The rows fix the order of checks: BUSY wins over CONNECT in the same
    // line. An empty connect text makes every line that is not BUSY a connect, even a blank one.
    // In these rows matched is filled only for no-connect and error verdicts.
    struct Case { const char *connect; const char *line; ModemVerdict verdict; const char *matched; const char *what; };
    static const Case cases[] = {
        {"CONNECT", "CONNECT 57600", ModemVerdict::Connect, "", "plain connect"},
        {"CONNECT", "CONNECT 14400/ARQ", ModemVerdict::Connect, "", "connect with protocol"},
        {"CONNECT", "BUSY", ModemVerdict::Busy, "", "busy"},
        {"CONNECT", "BUSY CONNECT", ModemVerdict::Busy, "", "BUSY is tested before CONNECT"},
        {"", "ATDT5551234", ModemVerdict::Connect, "", "empty ConnectString: any line connects"},
        {"", "", ModemVerdict::Connect, "", "empty ConnectString: even a blank line"},
        {"", "BUSY", ModemVerdict::Busy, "", "empty ConnectString: busy still wins"},
        {"CONNECT", "NO DIALTONE", ModemVerdict::NoConnect, "NO DIALTONE", "second no-connect text"},
        {"CONNECT", "VOICE", ModemVerdict::NoConnect, "VOICE", "fourth no-connect text"},
        {"CONNECT", "ERROR", ModemVerdict::Error, "ERROR", "modem error"},
        {"CONNECT", "ATDT9,555", ModemVerdict::Ignored, "", "echo of the dial command"},
        {"CONNECT", "", ModemVerdict::Ignored, "", "blank line"},
        {"CONNECT", "OK", ModemVerdict::Ignored, "", "OK"},
    };
    for (const Case &c : cases) {
        ConfigRecord cfg = ModemConfig(c.connect);
        ModemClassification got = ClassifyResponse(c.line, cfg);
        EXPECT_EQ(got.verdict, c.verdict) << c.what;
        EXPECT_STREQ(got.matched, c.matched) << c.what;
    }
}

TEST(DialerResponse, EmptyNoConnectTextMatchesEveryUnknownLine)
{
    ConfigRecord cfg = ModemConfig("CONNECT");
    // With the third no-connect text emptied, an unknown line counts as no-connect. NO CARRIER
    // still reports the first text, which is tried earlier.
    cfg.NoConnect3[0] = '\0';
    EXPECT_EQ(ClassifyResponse("RINGING", cfg).verdict, ModemVerdict::NoConnect);
    EXPECT_EQ(ClassifyResponse("NO CARRIER", cfg).verdict, ModemVerdict::NoConnect);
    EXPECT_STREQ(ClassifyResponse("NO CARRIER", cfg).matched, "NO CARRIER");
}

TEST(DialerResponse, ResponseStringsAreUpperCasedInPlace)
{
    // Lower-case texts show that the call upper-cases them where they lie in the record.
    ConfigRecord cfg = ModemConfig("connect");
    std::strcpy(cfg.NoConnect2, "No Dialtone");
    UpperModemResponses(cfg);
    EXPECT_STREQ(cfg.ConnectString, "CONNECT");
    EXPECT_STREQ(cfg.NoConnect2, "NO DIALTONE");
}

TEST(DialerResponse, ConnectSpeed)
{
    // ConnectSpeedFromLine takes the rate after CONNECT if it knows that rate, ignoring a
    // /protocol tail. Otherwise it returns its second argument, so 57600 and a bare CONNECT both
    // give 2400.
    struct Case { const char *line; int32_t speed; };
    static const Case cases[] = {
        {"CONNECT 57600", 2400},        // not a recognised speed: the entry's
        {"CONNECT 14400/ARQ", 14400},
        {"CONNECT 1200", 1200},
        {"CONNECT 9600/REL", 9600},
        {"CONNECT 115200", 115200},
        {"CONNECT 38400/V42BIS", 38400},
        {"CONNECT", 2400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnectSpeedFromLine(c.line, 2400), c.speed) << c.line;
}

}  // namespace
