#include "vrmodem/at_engine.h"

#include <cctype>
#include <cstdio>

namespace {

enum class Kind {
    Store,         // keeps its parameter in a setting
    Accept,        // a setting that means nothing on the network: range-checked, then OK
    Factory,       // &F
    Reset,         // Z
    Hook,          // H0 hangs up, H1 takes the line off hook
    Online,        // O: back to the held call; ends the line
    Info,          // I
    ShowSettings,  // &V
    Answer,        // A: nothing ever rings; ends the line
    Dial,          // D: the rest of the line is the number
    Register,      // Sn, Sn=v, Sn?
    RegisterSet,   // =v on the register last named
    RegisterShow,  // ? of the register last named
    Emulation,     // +VTERM=n: the emulation the terminal runs (terminal type over telnet)
};

struct Command {
    const char *name;  // letter, or '&' and letter
    int max;           // highest parameter; a missing parameter is 0
    Kind kind;
    int setting;       // Store: which one
};

const Command COMMANDS[] = {
    {"A", 0, Kind::Answer, 0},
    {"D", 0, Kind::Dial, 0},
    {"E", 1, Kind::Store, AtEngine::Echo},
    {"H", 1, Kind::Hook, 0},
    {"I", 4, Kind::Info, 0},
    {"L", 3, Kind::Store, AtEngine::Speaker},
    {"M", 3, Kind::Store, AtEngine::SpeakerMode},
    {"O", 1, Kind::Online, 0},
    {"P", 0, Kind::Accept, 0},
    {"Q", 1, Kind::Store, AtEngine::Quiet},
    {"S", 255, Kind::Register, 0},
    {"T", 0, Kind::Accept, 0},
    {"V", 1, Kind::Store, AtEngine::Verbose},
    {"X", 4, Kind::Store, AtEngine::ResultSet},
    {"Z", 1, Kind::Reset, 0},
    {"=", 255, Kind::RegisterSet, 0},
    {"?", 0, Kind::RegisterShow, 0},
    {"&C", 1, Kind::Store, AtEngine::DcdMode},
    {"&D", 3, Kind::Store, AtEngine::DtrMode},
    {"&F", 1, Kind::Factory, 0},
    {"&K", 6, Kind::Store, AtEngine::FlowControl},
    {"&S", 1, Kind::Store, AtEngine::DsrMode},
    {"&V", 0, Kind::ShowSettings, 0},
    {"&W", 1, Kind::Accept, 0},
    {"+VTERM", 3, Kind::Emulation, 0},
};

// Factory settings and how AT&V names them. DCD follows the call (&C1) because that is what
// this modem does; the others only echo back what was set.
struct SettingRow {
    const char *name;
    int factory;
};
const SettingRow SETTINGS[AtEngine::SETTING_COUNT] = {
    {"E", 1}, {"L", 2}, {"M", 1}, {"Q", 0}, {"V", 1}, {"X", 4},
    {"&C", 1}, {"&D", 2}, {"&K", 3}, {"&S", 0},
};

// Registers AT&V shows, with their factory values; every other register starts at 0.
const uint8_t FACTORY_REGISTERS[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
constexpr int SHOWN_REGISTERS = sizeof FACTORY_REGISTERS;

const char *const INFO_TEXTS[] = {
    "Vantorel vrmodem",
    "000",  // no ROM to check
    "",     // the ROM test passes: only OK
    "Vantorel vrmodem, a Hayes-compatible modem on the network",
    "Dials numbers from VRMODEM.DIR, host[:port] by telnet, and the demo board 555-0100",
};

const Command *FindCommand(const std::string &name) {
    for (const Command &c : COMMANDS)
        if (name == c.name) return &c;
    return nullptr;
}

// Digits from pos on; a missing number is 0. Saturates so that a long run of digits stays out
// of range instead of wrapping into it.
int ReadNumber(const std::string &s, size_t &pos) {
    int value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        value = value * 10 + (s[pos] - '0');
        if (value > 9999) value = 9999;
        ++pos;
    }
    return value;
}

bool IsLetterA(uint8_t b) { return b == 'A' || b == 'a'; }

// Numeric CONNECT codes: the ones Hayes defines for a speed; any other speed reports 1, the
// plain CONNECT, which every program takes as connected.
int ConnectCode(long speed) {
    static const struct { long speed; int code; } codes[] = {
        {1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {14400, 13}, {19200, 14}, {57600, 18},
    };
    for (const auto &c : codes)
        if (c.speed == speed) return c.code;
    return 1;
}

const char *ResultWord(ModemResult code) {
    switch (code) {
    case ModemResult::Ok: return "OK";
    case ModemResult::Connect: return "CONNECT";
    case ModemResult::Ring: return "RING";
    case ModemResult::NoCarrier: return "NO CARRIER";
    case ModemResult::Error: return "ERROR";
    case ModemResult::NoDialTone: return "NO DIALTONE";
    case ModemResult::Busy: return "BUSY";
    case ModemResult::NoAnswer: return "NO ANSWER";
    }
    return "ERROR";
}

}  // namespace

// One command of a line, checked and ready to run.
struct AtEngine::Step {
    Kind kind = Kind::Accept;
    int value = 0;  // the parameter, or the register's new value
    int reg = -1;   // Register: the register named; -1 keeps the one last named
    bool show = false, set = false;
    int setting = 0;
    std::string number;
};

AtEngine::AtEngine(long connectSpeed) : connectSpeed_(connectSpeed) { FactorySettings(); }

void AtEngine::FactorySettings() {
    regs_.fill(0);
    for (int i = 0; i < SHOWN_REGISTERS; ++i) regs_[i] = FACTORY_REGISTERS[i];
    for (int i = 0; i < SETTING_COUNT; ++i) settings_[i] = SETTINGS[i].factory;
    selectedRegister_ = 0;
}

void AtEngine::Feed(uint8_t byte, std::string &out, std::vector<ModemAction> &actions) {
    const uint8_t cr = regs_[3], bs = regs_[5];
    const bool echo = settings_[Echo] != 0;
    if (byte == bs && typing_ != Typing::Idle) {
        // Backspace rubs out what was typed, but never the "AT" itself.
        if (typing_ == Typing::SawA)
            typing_ = Typing::Idle;
        else if (!line_.empty())
            line_.pop_back();
        else
            return;
        if (echo) out += {char(bs), ' ', char(bs)};
        return;
    }
    if (echo) out += char(byte);

    switch (typing_) {
    case Typing::Idle:
        if (IsLetterA(byte)) typing_ = Typing::SawA;
        break;
    case Typing::SawA:
        if (byte == 'T' || byte == 't') {
            typing_ = Typing::InLine;
            line_.clear();
            overlong_ = false;
        } else if (byte == '/') {
            typing_ = Typing::Idle;
            Execute(lastLine_, out, actions);
        } else if (!IsLetterA(byte)) {
            typing_ = Typing::Idle;
        }
        break;
    case Typing::InLine:
        if (byte == cr) {
            typing_ = Typing::Idle;
            if (overlong_) {
                Result(ModemResult::Error, out);
            } else {
                lastLine_ = line_;
                Execute(line_, out, actions);
            }
            line_.clear();
        } else if (byte < 0x20 || byte == 0x7f) {
            // Other control characters are no part of a command.
        } else if (line_.size() >= MAX_LINE) {
            overlong_ = true;
        } else {
            line_ += char(byte);
        }
        break;
    }
}

// Turns a line (what followed "AT") into steps. Any fault rejects the whole line before a
// single command of it runs, so a line answered ERROR has changed nothing.
bool AtEngine::Parse(const std::string &typed, std::vector<Step> &steps) const {
    std::string s;
    for (char c : typed)
        if (c != ' ') s += c;
    bool held = callHeld_;
    size_t pos = 0;
    while (pos < s.size()) {
        std::string name(1, char(std::toupper(static_cast<unsigned char>(s[pos++]))));
        if (name == "&") {
            if (pos >= s.size()) return false;
            name += char(std::toupper(static_cast<unsigned char>(s[pos++])));
        } else if (name == "+") {
            // Extended commands: "+", a name of letters, "=" and the value.
            while (pos < s.size() && std::isalpha(static_cast<unsigned char>(s[pos])))
                name += char(std::toupper(static_cast<unsigned char>(s[pos++])));
            if (pos >= s.size() || s[pos] != '=') return false;
            ++pos;
        }
        const Command *cmd = FindCommand(name);
        if (!cmd) return false;
        Step step;
        step.kind = cmd->kind;
        step.setting = cmd->setting;
        switch (cmd->kind) {
        case Kind::Dial: {
            // The dial method letter goes; everything after it is the number.
            char method = pos < s.size() ? char(std::toupper(static_cast<unsigned char>(s[pos]))) : 0;
            if (method == 'T' || method == 'P') ++pos;
            step.number = s.substr(pos);
            if (step.number.empty() || held) return false;
            steps.push_back(step);
            return true;
        }
        case Kind::Answer:
            steps.push_back(step);
            return true;
        case Kind::Register:
            step.reg = ReadNumber(s, pos);
            if (step.reg > 255) return false;
            if (pos < s.size() && s[pos] == '=') {
                ++pos;
                step.set = true;
                step.value = ReadNumber(s, pos);
                if (step.value > 255) return false;
            } else if (pos < s.size() && s[pos] == '?') {
                ++pos;
                step.show = true;
            }
            steps.push_back(step);
            continue;
        default:
            break;
        }
        step.value = ReadNumber(s, pos);
        if (step.value > cmd->max) return false;
        if (cmd->kind == Kind::RegisterSet) step.set = true;
        if (cmd->kind == Kind::RegisterShow) step.show = true;
        if ((cmd->kind == Kind::Hook && step.value == 0) || cmd->kind == Kind::Reset) held = false;
        steps.push_back(step);
        if (cmd->kind == Kind::Online) return true;  // what follows O is not looked at
    }
    return true;
}

void AtEngine::Execute(const std::string &line, std::string &out,
                       std::vector<ModemAction> &actions) {
    std::vector<Step> steps;
    if (!Parse(line, steps)) {
        Result(ModemResult::Error, out);
        return;
    }
    bool droppedCall = false;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Kind::Store:
            settings_[step.setting] = step.value;
            break;
        case Kind::Accept:
            break;
        case Kind::Emulation:
            emulation_ = step.value;
            break;
        case Kind::Factory:
            FactorySettings();
            break;
        case Kind::Reset:
            FactorySettings();
            actions.push_back({ModemAction::Reset, {}});
            callHeld_ = false;
            break;
        case Kind::Hook:
            if (step.value != 0) break;
            actions.push_back({ModemAction::Hangup, {}});
            droppedCall = droppedCall || callHeld_;
            callHeld_ = false;
            break;
        case Kind::Online:
            if (!callHeld_) {
                Result(ModemResult::NoCarrier, out);
            } else {
                actions.push_back({ModemAction::Online, {}});
            }
            return;
        case Kind::Info:
            if (INFO_TEXTS[step.value][0]) Info(INFO_TEXTS[step.value], out);
            break;
        case Kind::ShowSettings: {
            std::string text = "ACTIVE PROFILE:\n";
            for (int i = 0; i < SETTING_COUNT; ++i)
                text += std::string(i ? " " : "") + SETTINGS[i].name + std::to_string(settings_[i]);
            for (int r = 0; r < SHOWN_REGISTERS; ++r) {
                char reg[16];
                std::snprintf(reg, sizeof reg, "%sS%02d:%03d", r % 8 ? " " : "\n", r, regs_[r]);
                text += reg;
            }
            Info(text, out);
            break;
        }
        case Kind::Answer:
            Result(ModemResult::NoCarrier, out);
            return;
        case Kind::Dial:
            actions.push_back({ModemAction::Dial, step.number});
            return;
        case Kind::Register:
        case Kind::RegisterSet:
        case Kind::RegisterShow:
            if (step.reg >= 0) selectedRegister_ = step.reg;
            if (step.set) regs_[selectedRegister_] = uint8_t(step.value);
            if (step.show) {
                char value[8];
                std::snprintf(value, sizeof value, "%03d", regs_[selectedRegister_]);
                Info(value, out);
            }
            break;
        }
    }
    Result(droppedCall ? ModemResult::NoCarrier : ModemResult::Ok, out);
}

// Information text: framed by CR LF in words, followed by CR LF in digits; shown even when
// results are quiet. A '\n' in text starts another line.
void AtEngine::Info(const std::string &text, std::string &out) const {
    const std::string eol{char(regs_[3]), char(regs_[4])};
    if (settings_[Verbose]) out += eol;
    for (char c : text) {
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    out += eol;
}

void AtEngine::Result(ModemResult code, std::string &out) const {
    if (settings_[Quiet]) return;
    // What each X level reports; anything it does not is NO CARRIER, as a plain modem says.
    const int level = settings_[ResultSet];
    if ((code == ModemResult::Busy && level < 3) ||
        (code == ModemResult::NoDialTone && (level < 2 || level == 3)) ||
        (code == ModemResult::NoAnswer && level < 3))
        code = ModemResult::NoCarrier;
    const bool speed = code == ModemResult::Connect && level >= 1;
    const char cr = char(regs_[3]), lf = char(regs_[4]);
    if (settings_[Verbose]) {
        out += {cr, lf};
        out += ResultWord(code);
        if (speed) out += " " + std::to_string(connectSpeed_);
        out += {cr, lf};
    } else {
        out += std::to_string(speed ? ConnectCode(connectSpeed_) : int(code));
        out += cr;
    }
}

void AtEngine::SetCallHeld(bool held) { callHeld_ = held; }
int AtEngine::Register(int n) const { return n >= 0 && n < 256 ? regs_[n] : 0; }
char AtEngine::EscapeChar() const { return char(regs_[2]); }
bool AtEngine::EscapeEnabled() const { return regs_[2] <= 127; }
int AtEngine::GuardTimeMs() const { return regs_[12] * 20; }
int AtEngine::WaitForCarrierMs() const { return regs_[7] * 1000; }
long AtEngine::ConnectSpeed() const { return connectSpeed_; }
