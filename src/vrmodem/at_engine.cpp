#include "vrmodem/at_engine.h"

// Placeholder: every line is answered OK until the command set lands.
AtEngine::AtEngine(long connectSpeed) : regs_(256, 0), connectSpeed_(connectSpeed) {}
void AtEngine::Feed(uint8_t byte, std::string &out, std::vector<ModemAction> &)
{
    if (byte == '\r')
        Result(ModemResult::Ok, out);
}
void AtEngine::Result(ModemResult code, std::string &out) const
{
    out += code == ModemResult::Ok ? "\r\nOK\r\n" : "\r\nERROR\r\n";
}
void AtEngine::SetCallHeld(bool held) { callHeld_ = held; }
int AtEngine::Register(int n) const { return n >= 0 && n < 256 ? regs_[n] : 0; }
char AtEngine::EscapeChar() const { return '+'; }
int AtEngine::GuardTimeMs() const { return 1000; }
int AtEngine::WaitForCarrierMs() const { return 50000; }
long AtEngine::ConnectSpeed() const { return connectSpeed_; }
