/*
 * Counts escape characters against the guard time as the client's bytes arrive, and reports when a
 * counted "+++" has been followed by enough silence to take effect.
 */
#include "vrmodem/escape_guard.h"

void EscapeGuard::Restart(int64_t nowMs)
{
    lastDataMs_ = nowMs;
    count_ = 0;
}

void EscapeGuard::Data(const uint8_t *bytes, size_t n, int64_t nowMs, int escapeChar, int guardMs)
{
    for (size_t i = 0; i < n; ++i) {
        int64_t silence = nowMs - lastDataMs_;
        lastDataMs_ = nowMs;
        // With guardMs 1000 and data last at 3000, '+' at 5000 counts 1, at 5200 counts 2 and at
        // 5400 counts 3, so DueAt gives 6400; any byte before then puts the count back to 0.
        bool escape = escapeChar >= 0 && escapeChar <= 127 && bytes[i] == escapeChar;
        if (!escape)
            count_ = 0;
        else if (count_ == 0)
            count_ = silence >= guardMs ? 1 : 0;
        else if (count_ < 3 && nowMs - lastEscapeMs_ <= guardMs)
            ++count_;
        else
            count_ = 0;  // a fourth, or one too late: data after all
        if (count_ > 0)
            lastEscapeMs_ = nowMs;
    }
}

int64_t EscapeGuard::DueAt(int guardMs) const
{
    return count_ == 3 ? lastEscapeMs_ + guardMs : -1;
}

bool EscapeGuard::TakeDue(int64_t nowMs, int guardMs)
{
    if (count_ != 3 || nowMs - lastEscapeMs_ < guardMs)
        return false;
    count_ = 0;
    lastDataMs_ = nowMs;
    return true;
}
