// Where a dialed number leads: the user's number directory (VRMODEM.DIR), the demo board's
// reserved number, or a host name dialed as it is.
#pragma once
#include <string>

enum class CallKind { Telnet, Raw, Board, Ssh, Rlogin };

struct DialTarget {
    CallKind kind = CallKind::Telnet;
    std::string host;   // without brackets for an IPv6 address; empty for the board
    int port = 23;
    std::string user;   // SSH and RLogin: the remote user named in the address, if any
};

// The kind's word in VRMODEM.DIR ("telnet", "raw", "board", "ssh", "rlogin").
const char *CallKindName(CallKind kind);

// The demo board's number, also answered when there is no directory file.
extern const char DemoBoardNumber[];

// The number with spaces, '-', '(' and ')' left out: the form numbers are compared in.
std::string NormalizeNumber(const std::string &number);

// "host", "host:port", "[v6]:port" or a bare IPv6 address; false when it is none of these.
bool ParseHostAddress(const std::string &text, int defaultPort, std::string &host, int &port);

// "[user@]host[:port]" of an SSH or RLogin address; the user name, when given, must be a
// plain name (no control characters, spaces or option-like leading '-').
bool ParseLoginAddress(const std::string &text, int defaultPort, DialTarget &target);

// A user name safe to hand to a remote login: 1 to 64 printable characters, no space, '@',
// ':' or '/', not starting with '-'.
bool IsSafeUserName(const std::string &user);

// Looks number up in the directory's text (nullptr: there is no directory file) and, failing
// that, dials it as host[:port] when it looks like one ("ssh:" or "rlogin:" before it picks
// that kind of call). false when it leads nowhere; why then
// says so in a few words.
bool LookUpNumber(const std::string &number, const std::string *directoryText,
                  DialTarget &target, std::string &why);

// Reads a directory file; false when there is none (or it cannot be read).
bool ReadDirectoryFile(const std::string &path, std::string &text);
