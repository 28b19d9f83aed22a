/*
 * Turns a dialed string into a DialTarget. An "ssh:" or "rlogin:" prefix is parsed as a login
 * address; otherwise the number is looked up in the directory text, or matched against the demo
 * board's number when there is no directory, and failing that anything that looks like a host is
 * dialed by telnet. Numbers are compared after NormalizeNumber, and host, port and user text is
 * checked character by character before it is handed on. The KindNames table serves both for
 * reading kinds and for naming them.
 */
#include "vrmodem/modem_directory.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

const char DemoBoardNumber[] = "555-0100";

namespace {

// A directory is a short list typed by hand; anything bigger is not one.
constexpr std::streamsize MaxDirectoryBytes = 1 << 20;

struct KindName {
    const char *name;
    CallKind kind;
};
const KindName KindNames[] = {
    {"telnet", CallKind::Telnet}, {"raw", CallKind::Raw}, {"board", CallKind::Board},
    {"ssh", CallKind::Ssh},       {"rlogin", CallKind::Rlogin},
};

// The well-known port of each kind of call.
int DefaultPort(CallKind kind)
{
    // Telnet, raw and board calls all default to port 23.
    switch (kind) {
    case CallKind::Ssh: return 22;
    case CallKind::Rlogin: return 513;
    default: return 23;
    }
}

bool IsLoginKind(CallKind kind) { return kind == CallKind::Ssh || kind == CallKind::Rlogin; }

bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

bool ParsePort(const std::string &text, int &port)
{
    // At most five digits keeps stoi within range; "0" and "65536" parse but are refused.
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

bool IsHostName(const std::string &host)
{
    // Only letters, digits, '.', '-' and '_' are allowed, up to 253 characters, and a name may not
    // start with '-' or '.'.
    if (host.empty() || host.size() > 253 || host[0] == '-' || host[0] == '.')
        return false;
    for (char c : host)
        if (!IsHostChar(c))
            return false;
    return true;
}

bool IsIpv6(const std::string &host)
{
    // A shape check only: hex digits, ':' and '.' (for an IPv4 tail), with at least one ':'.
    if (host.size() < 2 || host.size() > 45)
        return false;
    for (char c : host)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
            return false;
    return host.find(':') != std::string::npos;
}

std::string Trim(const std::string &text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One entry of the directory: "number address [kind]", read from the right so that a number
// may be written with spaces.
bool ParseEntry(const std::string &line, std::string &number, DialTarget &target)
{
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string w; split >> w;)
        words.push_back(w);
    const KindName *found = nullptr;
    // The last word is a kind only when it matches a name in KindNames, in any case; otherwise it
    // is taken as the address and the call is telnet.
    for (const KindName &k : KindNames)
        if (!words.empty() && Lower(words.back()) == k.name)
            found = &k;
    if (found)
        words.pop_back();
    if (words.size() < 2)
        return false;
    std::string address = words.back();
    words.pop_back();
    number.clear();
    // "555 0199 bbs.example.org:2323 raw" gives number "5550199", address "bbs.example.org:2323"
    // and a raw call, because the number's words are joined with no space.
    for (const std::string &w : words)
        number += w;
    target = {};
    target.kind = found ? found->kind : CallKind::Telnet;
    // A board entry needs an address word but never uses it.
    if (target.kind == CallKind::Board)
        return true;
    if (IsLoginKind(target.kind))
        return ParseLoginAddress(address, DefaultPort(target.kind), target);
    return ParseHostAddress(address, 23, target.host, target.port);
}

// "ssh:" or "rlogin:" at the start of a dialed number, in any case; the kind it names.
bool TakeKindPrefix(std::string &number, CallKind &kind)
{
    for (const KindName &k : KindNames) {
        std::string prefix = std::string(k.name) + ":";
        // Only SSH and RLogin have a prefix; "telnet:" is left in the number.
        if (!IsLoginKind(k.kind) || Lower(number.substr(0, prefix.size())) != prefix)
            continue;
        number.erase(0, prefix.size());
        kind = k.kind;
        return true;
    }
    return false;
}

}

std::string NormalizeNumber(const std::string &number)
{
    std::string out;
    for (char c : number)
        if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '\t')
            out += c;
    return out;
}

bool ParseHostAddress(const std::string &text, int defaultPort, std::string &host, int &port)
{
    port = defaultPort;
    // "[::1]:2222" gives host "::1" and port 2222; after ']' only nothing or ":port" may follow.
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || !ParsePort(rest.substr(1), port)))
            return false;
        return IsIpv6(host);
    }
    size_t colon = text.find(':');
    // Two colons mean a bare IPv6 address, which cannot carry a port: "fe80::1" dials defaultPort.
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
        host = text;  // a bare IPv6 address
        return IsIpv6(host);
    }
    host = text.substr(0, colon);
    if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), port))
        return false;
    return IsHostName(host);
}

const char *CallKindName(CallKind kind)
{
    for (const KindName &k : KindNames)
        if (k.kind == kind)
            return k.name;
    return "telnet";
}

bool IsSafeUserName(const std::string &user)
{
    if (user.empty() || user.size() > 64 || user[0] == '-')
        return false;
    for (char c : user) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '@' || c == ':' || c == '/')
            return false;
    }
    return true;
}

bool ParseLoginAddress(const std::string &text, int defaultPort, DialTarget &target)
{
    // The last '@' splits the user from the host; with no '@' the user is left empty.
    size_t at = text.rfind('@');
    target.user = at == std::string::npos ? "" : text.substr(0, at);
    if (at != std::string::npos && !IsSafeUserName(target.user))
        return false;
    return ParseHostAddress(text.substr(at == std::string::npos ? 0 : at + 1), defaultPort,
                            target.host, target.port);
}

bool LookUpNumber(const std::string &dialed, const std::string *directoryText,
                  DialTarget &target, std::string &why)
{
    std::string number = Trim(dialed);
    // A trailing ';' asks to stay in command mode after dialing; a call here is either made
    // or not, so it is dropped.
    while (!number.empty() && (number.back() == ';' || number.back() == ' '))
        number.pop_back();
    // The key is the normalized form, while number keeps its dashes and dots for the prefix and
    // host parsing below.
    std::string key = NormalizeNumber(number);
    if (key.empty()) {
        why = "no number";
        return false;
    }
    CallKind loginKind;
    if (TakeKindPrefix(number, loginKind)) {
        target = {};
        target.kind = loginKind;
        if (!ParseLoginAddress(number, DefaultPort(loginKind), target)) {
            why = "not a login address";
            return false;
        }
        return true;
    }
    // The first matching line wins; with a directory present, the demo board answers only if one
    // of its lines names it.
    if (directoryText) {
        std::istringstream lines(*directoryText);
        std::string line;
        while (std::getline(lines, line)) {
            // Text from '#' on is dropped, and lines that do not parse are skipped rather than
            // failing the lookup.
            line = line.substr(0, line.find('#'));
            std::string entryNumber;
            DialTarget entry;
            if (Trim(line).empty() || !ParseEntry(line, entryNumber, entry))
                continue;
            if (NormalizeNumber(entryNumber) == key) {
                target = entry;
                return true;
            }
        }
    } else if (key == NormalizeNumber(DemoBoardNumber)) {
        target = {};
        target.kind = CallKind::Board;
        return true;
    }
    bool looksLikeHost = false;
    for (char c : number)
        looksLikeHost = looksLikeHost || std::isalpha(static_cast<unsigned char>(c)) || c == '.' || c == ':';
    if (!looksLikeHost) {
        why = "number not in the directory";
        return false;
    }
    target = {};
    target.kind = CallKind::Telnet;
    if (!ParseHostAddress(number, 23, target.host, target.port)) {
        why = "not a host name";
        return false;
    }
    return true;
}

bool ReadDirectoryFile(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // At most MaxDirectoryBytes are read and anything beyond is left out; gcount trims the buffer
    // to what actually came.
    text.assign(static_cast<size_t>(MaxDirectoryBytes), '\0');
    in.read(text.data(), MaxDirectoryBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    return true;
}
