#include "vrmodem/telnet.h"

#include <algorithm>

namespace {

// Options we turn on in our direction when asked, and ones we let the server turn on.
bool WeAccept(uint8_t option)
{
    return option == TELNET_OPT_BINARY || option == TELNET_OPT_SGA ||
           option == TELNET_OPT_NAWS || option == TELNET_OPT_TTYPE;
}

bool ServerMay(uint8_t option)
{
    return option == TELNET_OPT_BINARY || option == TELNET_OPT_SGA || option == TELNET_OPT_ECHO;
}

void Send(std::string &out, uint8_t verb, uint8_t option)
{
    out += char(TELNET_IAC);
    out += char(verb);
    out += char(option);
}

// A byte inside a subnegotiation, IAC doubled.
void SubByte(std::string &out, uint8_t byte)
{
    if (byte == TELNET_IAC) out += char(TELNET_IAC);
    out += char(byte);
}

constexpr uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;

}  // namespace

TelnetClient::TelnetClient(int rows, int columns, std::vector<std::string> terminalTypes)
    : rows_(std::clamp(rows, 0, 65535)), columns_(std::clamp(columns, 0, 65535)),
      terminalTypes_(std::move(terminalTypes))
{
    if (terminalTypes_.empty()) terminalTypes_.push_back("ANSI");
}

// RFC 1091: each SEND gets the next name; the last is sent twice, which tells the server the
// list is done, and the SEND after that starts the list again.
const std::string &TelnetClient::NextTerminalType()
{
    if (typeIndex_ > terminalTypes_.size()) typeIndex_ = 0;
    size_t at = std::min(typeIndex_, terminalTypes_.size() - 1);
    ++typeIndex_;
    if (terminalTypes_.size() == 1) typeIndex_ = 0;
    return terminalTypes_[at];
}

std::string TelnetClient::Greeting()
{
    std::string out;
    Ask(us_[TELNET_OPT_BINARY], TELNET_WILL, TELNET_OPT_BINARY, out);
    Ask(him_[TELNET_OPT_BINARY], TELNET_DO, TELNET_OPT_BINARY, out);
    Ask(him_[TELNET_OPT_SGA], TELNET_DO, TELNET_OPT_SGA, out);
    // Suppressing go-ahead our way too: we never send GA, so say so.
    Ask(us_[TELNET_OPT_SGA], TELNET_WILL, TELNET_OPT_SGA, out);
    Ask(us_[TELNET_OPT_NAWS], TELNET_WILL, TELNET_OPT_NAWS, out);
    return out;
}

// Only an option that is off is asked for; one on or already asked for stays quiet.
void TelnetClient::Ask(OptionState &state, uint8_t verb, uint8_t option, std::string &out)
{
    if (state != No) return;
    state = WantYes;
    Send(out, verb, option);
}

void TelnetClient::FromNetwork(const uint8_t *bytes, size_t n, std::string &data,
                               std::string &reply)
{
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        switch (parse_) {
        case InData:
            if (b == TELNET_IAC) parse_ = AfterIac;
            else Deliver(b, data);
            break;
        case AfterIac:
            Command(b, data);
            break;
        case AfterVerb:
            parse_ = InData;
            Negotiate(verb_, b, reply);
            break;
        case AfterSb:
            sbOption_ = b;
            sb_.clear();
            sbOverflow_ = false;
            parse_ = b == TELNET_IAC ? InSubIac : InSub;
            break;
        case InSub:
        case InSubIac:
            if (parse_ == InSub && b == TELNET_IAC) {
                parse_ = InSubIac;
                break;
            }
            if (parse_ == InSubIac && b == TELNET_SE) {
                parse_ = InData;
                if (!sbOverflow_) Subnegotiation(reply);
                sb_.clear();
                break;
            }
            if (parse_ == InSubIac && b != TELNET_IAC) {
                // IAC and a command inside a subnegotiation: the server lost its SE. Drop
                // what was gathered and take the command as it stands.
                sb_.clear();
                Command(b, data);
                break;
            }
            parse_ = InSub;
            if (sb_.size() < SUBNEGOTIATION_LIMIT) sb_ += char(b);
            else sbOverflow_ = true;
            break;
        }
    }
}

// One data byte for the client. Outside binary mode the server ends a bare CR with NUL.
void TelnetClient::Deliver(uint8_t byte, std::string &data)
{
    if (!BinaryIn()) {
        bool stuffed = crIn_ && byte == 0;
        crIn_ = byte == '\r';
        if (stuffed) return;
    } else {
        crIn_ = false;
    }
    data += char(byte);
}

// The byte after an IAC in the data. Commands without options (NOP, GA, DM, AYT, ...) mean
// nothing to a modem line and are dropped.
void TelnetClient::Command(uint8_t byte, std::string &data)
{
    parse_ = InData;
    switch (byte) {
    case TELNET_IAC:
        Deliver(byte, data);
        break;
    case TELNET_WILL:
    case TELNET_WONT:
    case TELNET_DO:
    case TELNET_DONT:
        verb_ = byte;
        parse_ = AfterVerb;
        break;
    case TELNET_SB:
        parse_ = AfterSb;
        break;
    default:
        break;
    }
}

// RFC 1143: answer only what changes an option's state, so two sides never echo each other.
void TelnetClient::Negotiate(uint8_t verb, uint8_t option, std::string &reply)
{
    bool enable = verb == TELNET_WILL || verb == TELNET_DO;
    bool ours = verb == TELNET_DO || verb == TELNET_DONT;
    OptionState &state = ours ? us_[option] : him_[option];
    uint8_t agree = ours ? TELNET_WILL : TELNET_DO;
    uint8_t refuse = ours ? TELNET_WONT : TELNET_DONT;
    if (enable) {
        if (state == Yes) return;
        if (state == No) {
            if (!(ours ? WeAccept(option) : ServerMay(option))) {
                Send(reply, refuse, option);
                return;
            }
            Send(reply, agree, option);
        }
        state = Yes;
        if (ours && option == TELNET_OPT_NAWS) WindowSize(reply);
    } else {
        if (state == No) return;
        if (state == Yes) Send(reply, refuse, option);
        state = No;
    }
}

void TelnetClient::Subnegotiation(std::string &reply)
{
    if (sbOption_ == TELNET_OPT_TTYPE && us_[TELNET_OPT_TTYPE] == Yes && !sb_.empty() &&
        uint8_t(sb_[0]) == TTYPE_SEND) {
        reply += char(TELNET_IAC);
        reply += char(TELNET_SB);
        reply += char(TELNET_OPT_TTYPE);
        reply += char(TTYPE_IS);
        for (char c : NextTerminalType()) SubByte(reply, uint8_t(c));
        reply += char(TELNET_IAC);
        reply += char(TELNET_SE);
    }
}

void TelnetClient::WindowSize(std::string &out) const
{
    out += char(TELNET_IAC);
    out += char(TELNET_SB);
    out += char(TELNET_OPT_NAWS);
    SubByte(out, uint8_t(columns_ >> 8));
    SubByte(out, uint8_t(columns_));
    SubByte(out, uint8_t(rows_ >> 8));
    SubByte(out, uint8_t(rows_));
    out += char(TELNET_IAC);
    out += char(TELNET_SE);
}

std::string TelnetClient::Resize(int rows, int columns)
{
    rows_ = std::clamp(rows, 0, 65535);
    columns_ = std::clamp(columns, 0, 65535);
    std::string out;
    if (us_[TELNET_OPT_NAWS] == Yes) WindowSize(out);
    return out;
}

void TelnetClient::ToNetwork(const uint8_t *bytes, size_t n, std::string &out)
{
    bool binary = BinaryOut();
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        out += char(b);
        if (b == TELNET_IAC) out += char(TELNET_IAC);
        else if (b == '\r' && !binary) out += '\0';
    }
}

bool TelnetClient::RemoteEchoes() const { return him_[TELNET_OPT_ECHO] == Yes; }
bool TelnetClient::BinaryOut() const { return us_[TELNET_OPT_BINARY] == Yes; }
bool TelnetClient::BinaryIn() const { return him_[TELNET_OPT_BINARY] == Yes; }
