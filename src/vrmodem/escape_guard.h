// The "+++" escape from online mode. Three escape characters count only with a guard time of
// silence before them, each within the guard time of the one before, and the guard time of
// silence after them; anything else is data, so a flood of '+' or "+++" inside data never
// escapes. The characters themselves go on to the remote side like any data.
#pragma once
#include <cstddef>
#include <cstdint>

class EscapeGuard {
public:
    // Starts counting silence at nowMs (the call just came up, or went online again).
    void Restart(int64_t nowMs);
    // Bytes the client sent at nowMs. escapeChar above 127 turns the escape off.
    void Data(const uint8_t *bytes, size_t n, int64_t nowMs, int escapeChar, int guardMs);
    // When the escape takes effect if nothing else comes, or -1 when none is pending.
    int64_t DueAt(int guardMs) const;
    // True (once) when the escape has taken effect by nowMs.
    bool TakeDue(int64_t nowMs, int guardMs);

private:
    int64_t lastDataMs_ = 0;
    int64_t lastEscapeMs_ = 0;
    int count_ = 0;
};
