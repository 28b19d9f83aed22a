/*
 * Upper-cases the configured modem response strings, sorts a response line into a verdict by plain
 * substring search, and reads the connect speed from a CONNECT line. Matching uses strstr exactly,
 * so it ignores case only when UpperModemResponses has run on the configuration and the caller has
 * upper-cased the line.
 */
#include "dialer/modem_response.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "config/config_record.h"

namespace {

void UpperInPlace(char *s, size_t size)
{
    // Stops at the terminator or at the size bound, whichever comes first.
    for (size_t i = 0; i < size && s[i] != '\0'; ++i)
        s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
}

bool Contains(const char *line, const char *text)
{
    return std::strstr(line, text) != nullptr;
}

}  // namespace

void UpperModemResponses(ConfigRecord &cfg)
{
    for (char *s : {cfg.ConnectString, cfg.NoConnect1, cfg.NoConnect2, cfg.NoConnect3,
                    cfg.NoConnect4, cfg.ModemErrorString})
        UpperInPlace(s, sizeof cfg.ConnectString);
}

ModemClassification ClassifyResponse(const char *line, const ConfigRecord &cfg)
{
    // BUSY is tested first, so a line holding both BUSY and the connect text counts as Busy.
    if (Contains(line, "BUSY"))
        return {ModemVerdict::Busy, ""};
    if (Contains(line, cfg.ConnectString))
        return {ModemVerdict::Connect, ""};
    // An empty string here matches any line. For example, with NoConnect1 empty, every line that
    // is neither BUSY nor a connect line becomes NoConnect with matched "".
    for (const char *s : {cfg.NoConnect1, cfg.NoConnect2, cfg.NoConnect3, cfg.NoConnect4}) {
        if (Contains(line, s))
            return {ModemVerdict::NoConnect, s};
    }
    if (Contains(line, cfg.ModemErrorString))
        return {ModemVerdict::Error, cfg.ModemErrorString};
    return {ModemVerdict::Ignored, ""};
}

int32_t ConnectSpeedFromLine(const char *line, int32_t entrySpeed)
{
    static const struct { const char *text; int32_t speed; } speeds[] = {
        {"1200", 1200},   {"2400", 2400},   {"4800", 4800},   {"9600", 9600},
        {"14400", 14400}, {"19200", 19200}, {"38400", 38400}, {"115200", 115200},
    };
    int32_t speed = entrySpeed;
    // Every table entry is tested and a later match overwrites an earlier one. For example,
    // "CONNECT 2400/ARQ 9600" yields 9600, and a line with no listed speed keeps entrySpeed.
    for (const auto &s : speeds) {
        if (Contains(line, s.text))
            speed = s.speed;
    }
    return speed;
}
