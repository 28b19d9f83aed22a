// Expansion of dialing-code letters in a number and the caret notation of modem strings.
#pragma once
#include <cstddef>
#include <cstdint>

enum : size_t { DialCodeCount = 10, DialCodeSize = 32 };

// What a modem string or a number turns into on the wire: bytes, and the points after
// which the sender pauses for `Pacing`.
struct DialSink {
    virtual void Byte(uint8_t b) = 0;
    virtual void Pause() = 0;
    virtual ~DialSink() = default;
};

// "^" and a letter become that control character; everything else goes out unchanged.
void WalkModemString(const char *text, DialSink &sink);

// Like WalkModemString, but the letters A-J (either case) send the dialing code of that
// letter, expanded by the same rules; a whole code counts as one character for the pause
// that follows it. A code that names itself (directly or through others) is not expanded
// again, and the expansion stops after DialExpansionLimit bytes. Returns false when either
// guard cut something off.
enum : size_t { DialExpansionLimit = 512 };
bool WalkNumber(const char *number, const char (*codes)[DialCodeSize], DialSink &sink);
