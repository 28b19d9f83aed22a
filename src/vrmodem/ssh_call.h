// An SSH call, run by a helper process of vrmodem (`vrmodem --ssh-call ...`) on a connected
// socket: the host key is checked against the known hosts, the login is negotiated with
// prompts shown and answered on the caller's line, and then a shell channel with a pty
// carries the call's data both ways, unchanged.
//
// The helper tells the modem through its line: before the channel is open it sends only
// showable text; one NUL byte then says "connected", and everything after it is the call's
// data. A helper that ends before the NUL has failed (NO CARRIER).
#pragma once
#include <string>
#include <vector>

struct SshCallOptions {
    std::string host;
    int port = 22;
    std::string user;          // the remote user (already checked to be a plain name)
    std::string terminalType;  // for the pty request
    int rows = 24;
    std::string knownHosts;    // vrmodem's own known-hosts file; "" for the user's alone
    bool verbose = false;
};

// The byte that ends the negotiation on the line.
constexpr char SshConnectedMark = '\0';

// The helper's command line: program --ssh-call followed by the options.
std::vector<std::string> SshCallCommand(const std::string &program, const SshCallOptions &options);

// Reads what follows --ssh-call; "" or what is wrong.
std::string ParseSshCallArguments(int argc, const char *const argv[], SshCallOptions &options);

// Runs the call on socketFd (connected to the host) with the caller's line on lineIn/lineOut
// until either side ends. The exit status: 0 after a call that was connected, 1 otherwise.
int RunSshCall(const SshCallOptions &options, int lineIn, int lineOut, int socketFd);
