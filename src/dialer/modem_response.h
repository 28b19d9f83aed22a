// Classification of the modem's response lines while a number is being dialled.
#pragma once
#include <cstdint>

struct ConfigRecord;

enum class ModemVerdict {
    Ignored,    // an echo of the dial command, a blank line, anything unknown
    Busy,
    Connect,
    NoConnect,  // one of NoConnect1-4; matched says which text
    Error,      // ModemErrorString
};

struct ModemClassification {
    ModemVerdict verdict;
    const char *matched;  // the configured text that matched (NoConnect, Error), else ""
};

// Upper-cases the six response strings of the configuration in place.
void UpperModemResponses(ConfigRecord &cfg);

// line and the configured strings are compared as they are (callers upper-case both); the
// first match in the order BUSY, ConnectString, NoConnect1-4, ModemErrorString wins. An
// empty configured string is contained in every line.
ModemClassification ClassifyResponse(const char *line, const ConfigRecord &cfg);

// The line speed a CONNECT message announces: entrySpeed unless the line holds one of
// 1200 ... 115200, the last of them in that order winning.
int32_t ConnectSpeedFromLine(const char *line, int32_t entrySpeed);
