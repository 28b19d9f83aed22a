// Where a dialed number leads: the user's number directory (VRMODEM.DIR), the demo board's
// reserved number, or a host name dialed as it is.
#pragma once
#include <string>

enum class CallKind { Telnet, Raw, Board };

struct DialTarget {
    CallKind kind = CallKind::Telnet;
    std::string host;   // without brackets for an IPv6 address; empty for the board
    int port = 23;
};

// The demo board's number, also answered when there is no directory file.
extern const char DemoBoardNumber[];

// The number with spaces, '-', '(' and ')' left out: the form numbers are compared in.
std::string NormalizeNumber(const std::string &number);

// "host", "host:port", "[v6]:port" or a bare IPv6 address; false when it is none of these.
bool ParseHostAddress(const std::string &text, int defaultPort, std::string &host, int &port);

// Looks number up in the directory's text (nullptr: there is no directory file) and, failing
// that, dials it as host[:port] when it looks like one. false when it leads nowhere; why then
// says so in a few words.
bool LookUpNumber(const std::string &number, const std::string *directoryText,
                  DialTarget &target, std::string &why);

// Reads a directory file; false when there is none (or it cannot be read).
bool ReadDirectoryFile(const std::string &path, std::string &text);
