// The command side of the network modem: the Hayes command set as a byte-at-a-time engine.
// It knows nothing of sockets or time; the modem loop feeds it what the client types while
// the modem is in command mode, writes out what it answers and carries out its actions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Result codes with their numeric forms (ATV0).
enum class ModemResult : int {
    Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4, NoDialTone = 6, Busy = 7, NoAnswer = 8,
};

// What a command line asks of the modem beyond its own settings.
struct ModemAction {
    enum Kind { Dial, Hangup, Online, Reset } kind;
    std::string number;  // Dial: the number as typed after D/DT/DP, modifiers left in
};

class AtEngine {
public:
    explicit AtEngine(long connectSpeed = 38400);

    // One byte typed by the client in command mode. Echo (ATE1) and result texts go to out.
    // Actions of a completed line are appended to actions in order; Hangup and Reset are done
    // by the loop at once and the line goes on, while Dial and Online end the line and the
    // loop answers them later through Result().
    void Feed(uint8_t byte, std::string &out, std::vector<ModemAction> &actions);

    // The result text as the settings want it (words or digits, quiet, CONNECT with speed).
    void Result(ModemResult code, std::string &out) const;

    // Whether a call exists (online, or held in command mode after the escape).
    void SetCallHeld(bool held);

    int Register(int n) const;                 // S-register value, 0-255
    char EscapeChar() const;                   // S2 (a value above 127 disables the escape)
    bool EscapeEnabled() const;                // S2 is 127 or below
    int GuardTimeMs() const;                   // S12 in milliseconds
    int WaitForCarrierMs() const;              // S7 in milliseconds
    long ConnectSpeed() const;
    // The terminal's emulation as AT+VTERM=n last named it (0 TTY, 1 ANSI, 2 Quorix, 3 VT-100).
    // A property of the terminal, not of the modem: &F and Z keep it.
    int TerminalEmulation() const { return emulation_; }

    // The longest command line kept, not counting "AT"; a longer one is answered ERROR.
    static constexpr size_t MAX_LINE = 255;

    // Settings a command letter stores, in the order AT&V shows them.
    enum Setting { Echo, Speaker, SpeakerMode, Quiet, Verbose, ResultSet,
                   DcdMode, DtrMode, FlowControl, DsrMode, SETTING_COUNT };

private:
    struct Step;
    bool Parse(const std::string &line, std::vector<Step> &steps) const;
    void Execute(const std::string &line, std::string &out, std::vector<ModemAction> &actions);
    void Info(const std::string &text, std::string &out) const;
    void FactorySettings();

    enum class Typing { Idle, SawA, InLine };

    std::array<uint8_t, 256> regs_{};
    std::array<int, SETTING_COUNT> settings_{};
    long connectSpeed_;
    Typing typing_ = Typing::Idle;
    std::string line_, lastLine_;
    bool overlong_ = false;
    int selectedRegister_ = 0;
    bool callHeld_ = false;
    int emulation_ = 1;
};
