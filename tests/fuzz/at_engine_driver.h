// Feeds one fuzz input to the modem's command engine the way the modem loop does. Shared by the
// libFuzzer target and by the corpus replay test, so a corpus file means the same thing to both.
//
// Input layout: byte 0 picks the CONNECT speed and whether a call is held at the start; every
// further byte is typed in command mode, except that the byte after a line that dials or goes
// online picks the result the loop answers it with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vrmodem/at_engine.h"

namespace fuzz {

// No byte, however many came before it, may answer with more than a screenful of &V lines.
constexpr size_t MAX_OUT_PER_BYTE = 32 * 1024;
constexpr size_t MAX_RESULT_TEXT = 32;

inline constexpr ModemResult ALL_RESULTS[] = {
    ModemResult::Ok, ModemResult::Connect, ModemResult::Ring, ModemResult::NoCarrier,
    ModemResult::Error, ModemResult::NoDialTone, ModemResult::Busy, ModemResult::NoAnswer,
};

inline bool EngineSane(const AtEngine &at) {
    for (ModemResult code : ALL_RESULTS) {
        std::string text;
        at.Result(code, text);
        if (text.size() > MAX_RESULT_TEXT) return false;
    }
    return at.GuardTimeMs() >= 0 && at.GuardTimeMs() <= 255 * 20 && at.WaitForCarrierMs() >= 0 &&
           at.WaitForCarrierMs() <= 255 * 1000 && at.Register(2) == uint8_t(at.EscapeChar()) &&
           at.EscapeEnabled() == (at.Register(2) <= 127);
}

// Returns false as soon as an invariant breaks.
inline bool FeedModem(const uint8_t *data, size_t size) {
    static const long speeds[] = {38400, 300, 1200, 2400, 9600, 14400, 57600, 115200};
    uint8_t setup = size > 0 ? data[0] : 0;
    AtEngine at(speeds[setup & 7]);
    bool held = setup & 8;
    at.SetCallHeld(held);
    std::string out;
    std::vector<ModemAction> actions;
    for (size_t i = 1; i < size; ++i) {
        out.clear();
        actions.clear();
        at.Feed(data[i], out, actions);
        if (out.size() > MAX_OUT_PER_BYTE || actions.size() > AtEngine::MAX_LINE) return false;
        for (size_t a = 0; a < actions.size(); ++a) {
            const ModemAction &act = actions[a];
            switch (act.kind) {
            case ModemAction::Hangup:
            case ModemAction::Reset:
                held = false;
                break;
            case ModemAction::Dial:
            case ModemAction::Online: {
                // These end the line; a dial is refused while a call is held.
                if (a + 1 != actions.size()) return false;
                if (act.kind == ModemAction::Dial &&
                    (held || act.number.empty() || act.number.size() > AtEngine::MAX_LINE))
                    return false;
                if (act.kind == ModemAction::Online && !held) return false;
                ModemResult code = ALL_RESULTS[i + 1 < size ? data[++i] % 8 : 1];
                held = code == ModemResult::Connect;
                at.Result(code, out);
                break;
            }
            }
        }
        at.SetCallHeld(held);
        if (!EngineSane(at)) return false;
    }
    return true;
}

}  // namespace fuzz
