/*
 * Holds one table of allowed ranges for the configuration's numeric fields, keyed by pointer to
 * member, and answers lookups and repairs from it. Speed has no 16-bit member, so its row carries
 * a null pointer, and every function below treats null as meaning the 32-bit Speed field.
 * MendConfigRanges walks the table in order and copies the default of each field that is out of
 * range, and JoinNames turns the names of the reset fields into one message line.
 */
#include "config/config_ranges.h"

namespace {

using R = ConfigRecord;

// Table order is the order in which reset names are reported. Exactly one row, Speed, has a null
// member; SpeedRange finds it and RangeOfWord skips it.
const std::vector<FieldRange> Ranges = {
    {"TerminalFg", &R::TerminalFg, 0, 15},
    {"TerminalBg", &R::TerminalBg, 0, 15},
    {"MessageFg", &R::MessageFg, 0, 15},
    {"MenuTextFg", &R::MenuTextFg, 0, 15},
    {"MenuBg", &R::MenuBg, 0, 15},
    {"MenuSecondaryFg", &R::MenuSecondaryFg, 0, 15},
    {"MenuBorderFg", &R::MenuBorderFg, 0, 15},
    {"MenuBorderBg", &R::MenuBorderBg, 0, 15},
    {"MenuHighlightFg", &R::MenuHighlightFg, 0, 15},
    {"MenuHighlightBg", &R::MenuHighlightBg, 0, 15},
    {"StatusFg", &R::StatusFg, 0, 15},
    {"StatusBg", &R::StatusBg, 0, 15},
    {"ExtendedRows", &R::ExtendedRows, 0, 1},
    {"StatusLine", &R::StatusLine, 0, 1},
    {"Port", &R::Port, 1, 9},
    {"Speed", nullptr, 50, 999999},
    {"LockedPort", &R::LockedPort, 0, 1},
    {"DataBits", &R::DataBits, 7, 8},
    {"Parity", &R::Parity, 0, 2},
    {"StopBits", &R::StopBits, 1, 2},
    {"RtsCts", &R::RtsCts, 0, 1},
    {"Emulation", &R::Emulation, 0, 3},
    {"Echo", &R::Echo, 0, 1},
    {"LineFeeds", &R::LineFeeds, 0, 1},
    {"XonXoff", &R::XonXoff, 0, 1},
    {"ScrollBack", &R::ScrollBack, 0, 1},
    {"ConnectTimeout", &R::ConnectTimeout, 0, 999},
    {"RedialDelay", &R::RedialDelay, 0, 999},
    {"Pacing", &R::Pacing, 0, 999},
    {"BackspaceIsDel", &R::BackspaceIsDel, 0, 1},
    {"IgnoreCarrier", &R::IgnoreCarrier, 0, 1},
    {"DialerOnStartup", &R::DialerOnStartup, 0, 1},
    {"Music", &R::Music, 0, 1},
    {"ConnectPopup", &R::ConnectPopup, 0, 1},
};

} // namespace

const std::vector<FieldRange> &ConfigRanges()
{
    return Ranges;
}

const FieldRange *RangeOfWord(int16_t ConfigRecord::*word)
{
    // The null test keeps a null argument from matching the Speed row.
    for (const FieldRange &r : Ranges)
        if (r.word != nullptr && r.word == word)
            return &r;
    return nullptr;
}

const FieldRange &SpeedRange()
{
    // Returns the first row with no member, which is the Speed row; front() is only a fallback
    // that the table as written never reaches.
    for (const FieldRange &r : Ranges)
        if (r.word == nullptr)
            return r;
    return Ranges.front();
}

std::vector<std::string> MendConfigRanges(ConfigRecord &cfg, const ConfigRecord &defaults)
{
    std::vector<std::string> reset;
    for (const FieldRange &r : Ranges) {
        // Widened to long so that the 32-bit Speed and the 16-bit words compare against the same
        // bounds; for example, Pacing 23906 is above 999 and is reset.
        const long value = r.word ? cfg.*r.word : static_cast<long>(cfg.Speed);
        if (value >= r.low && value <= r.high)
            continue;
        if (r.word)
            cfg.*r.word = defaults.*r.word;
        else
            cfg.Speed = defaults.Speed;
        reset.emplace_back(r.name);
    }
    return reset;
}

std::string JoinNames(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}
