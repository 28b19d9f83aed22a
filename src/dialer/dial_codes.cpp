/*
 * Turns modem strings and phone numbers into bytes for a DialSink, with a pause call after each
 * character. WalkModemString handles caret notation alone. WalkNumber runs a NumberWalk, which
 * also replaces the letters A to J with the matching dialing code and recurses into it. It keeps a
 * per-code flag against loops and a running byte count against DialExpansionLimit.
 */
#include "dialer/dial_codes.h"

#include <cctype>

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct NumberWalk {
    const char (*codes)[DialCodeSize];
    DialSink &sink;
    size_t sent = 0;
    bool cut = false;
    bool expanding[DialCodeCount] = {};

    void Send(uint8_t b)
    {
        if (sent >= DialExpansionLimit) {
            cut = true;
            return;
        }
        sink.Byte(b);
        ++sent;
    }

    // Codes are walked from a bounded copy: a code slot need not hold its NUL.
    void Walk(const char *text, size_t limit)
    {
        for (size_t i = 0; i < limit && text[i] != '\0'; ++i) {
            if (sent >= DialExpansionLimit) {
                cut = true;
                return;
            }
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
            if (c == '^' && i + 1 < limit && IsAsciiLetter(text[i + 1])) {
                // Caret notation: ^m and ^M both give 'M' (77) minus 64, which is 13. A caret that
                // is the last character, or that comes before a non-letter, is sent as itself.
                Send(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(text[i + 1])) - 64));
                ++i;
            } else if (c >= 'A' && c <= 'J') {
                size_t code = static_cast<size_t>(c - 'A');
                if (expanding[code]) {
                    cut = true;  // a code that leads back to itself would never end
                } else {
                    expanding[code] = true;
                    // The nested walk pauses after each character of the code, and the pause below
                    // adds one more after the code as a whole.
                    Walk(codes[code], DialCodeSize);
                    expanding[code] = false;
                }
            } else {
                Send(static_cast<uint8_t>(c));
            }
            sink.Pause();
        }
    }
};

}  // namespace

void WalkModemString(const char *text, DialSink &sink)
{
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '^' && IsAsciiLetter(text[i + 1])) {
            sink.Byte(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(text[i + 1])) - 64));
            ++i;
        } else {
            sink.Byte(static_cast<uint8_t>(text[i]));
        }
        sink.Pause();
    }
}

bool WalkNumber(const char *number, const char (*codes)[DialCodeSize], DialSink &sink)
{
    NumberWalk walk{codes, sink};
    walk.Walk(number, static_cast<size_t>(-1));
    return !walk.cut;
}
