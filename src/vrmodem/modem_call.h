// One call of the modem, from dialing to hang-up: a TCP connection (raw, or telnet through
// TelnetClient) or the demo board running in a child process on a socket pair.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/tcp_dial.h"
#include "vrmodem/board/demo_board.h"
#include "vrmodem/modem_directory.h"
#include "vrmodem/rlogin.h"
#include "vrmodem/telnet.h"

struct CallSettings {
    int rows = 24;
    int emulation = 1;   // the terminal's emulation, for the terminal type the host is told
    std::string boardDir = "board";
    std::string guestPassword = BoardOptions().guestPassword;  // handed to the board on a pipe
    std::string caller = "local";                               // who called, for the board
    std::string program = "/proc/self/exe";  // started with --board for a call to the board
    std::string knownHosts;                   // vrmodem's own known-hosts file, if any
    long speed = 38400;                       // told to RLogin hosts
    bool verbose = false;
};

class ModemCall {
public:
    enum class Progress { Dialing, Up, Busy, NoAnswer, NoCarrier };

    ModemCall() = default;
    ModemCall(const ModemCall &) = delete;
    ModemCall &operator=(const ModemCall &) = delete;
    ~ModemCall() { HangUp(); }

    // Starts a call to target; the answer must come within waitMs of nowMs.
    void Dial(const DialTarget &target, const CallSettings &settings, int64_t nowMs, int waitMs);
    // While dialing: how it stands at nowMs. Once Up, the call carries data.
    Progress Advance(int64_t nowMs);
    bool Dialing() const { return dialing_; }
    // An SSH call that is connected but still checking the host key or logging in: what the
    // caller types answers its prompts (Send), what it says is taken with TakeText, and no
    // time-out runs.
    bool Negotiating() const { return negotiating_; }
    // Moves to out what the call has to show: during negotiation its text, and once Up the
    // first data that came with the connection.
    void TakeText(std::string &out);
    bool Up() const { return fd_ >= 0 && !dialing_; }
    // When the dial gives up; -1 while an SSH login waits on the caller.
    int64_t DeadlineMs() const { return negotiating_ ? -1 : deadlineMs_; }

    // The descriptor to wait on and for what: while dialing, the dial's; once up, the
    // connection's (readable when wantData, writable when something waits to go out, and its
    // end in any case).
    int PollFd() const;
    short PollEvents(bool wantData) const;

    // Reads at most room bytes from the remote side; its data for the client is appended to
    // toClient. false when the remote side has gone (what it sent before is delivered).
    bool Receive(std::string &toClient, size_t room);
    // Queues what the client sent for the remote side.
    void Send(const uint8_t *bytes, size_t n);
    // Writes what waits for the remote side; false when it has gone.
    bool Flush();
    size_t Pending() const { return toRemote_.size(); }

    void HangUp();
    const char *KindName() const;
    int ChildPid() const { return child_; }  // the board's process while it runs

private:
    void StartBoard(const CallSettings &settings);
    bool StartSsh(int socket);
    Progress Negotiate();
    TcpDial dial_;
    DialTarget target_;
    CallSettings settings_;
    std::unique_ptr<TelnetClient> telnet_;
    std::unique_ptr<RloginClient> rlogin_;
    std::string text_;   // what the SSH helper said before the call was up
    std::string early_;  // data that came with its connected mark
    bool negotiating_ = false;
    std::string toRemote_;
    int fd_ = -1;
    int child_ = -1;
    bool dialing_ = false;
    int64_t deadlineMs_ = 0;
};
