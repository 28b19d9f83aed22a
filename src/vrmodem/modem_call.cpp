/*
 * Runs one call through its states: Dial starts a TCP dial or spawns the board on a socket pair,
 * and Advance is polled until the dial connects, fails or times out. An SSH call then passes
 * through a negotiation in which a spawned helper talks over a socket pair until it sends its
 * connected mark. Once up, Receive and Send move data between the client and fd_, through the
 * telnet or RLogin client when one exists, and outgoing bytes wait in toRemote_ until Flush writes
 * them. PollFd and PollEvents tell the caller's poll loop what to wait for in each state, and
 * HangUp returns everything to idle.
 */
#include "vrmodem/modem_call.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/net/descriptor_io.h"
#include "platform/fs/paths.h"
#include "platform/net/socket.h"
#include "platform/process/child_on_descriptors.h"
#include "vrmodem/ssh_call.h"
#include "vrmodem/terminal_type.h"

namespace {
// How long the board gets to end on its own once its caller has hung up.
constexpr int BoardGraceMs = 500;
}

void ModemCall::Dial(const DialTarget &target, const CallSettings &settings, int64_t nowMs, int waitMs)
{
    // HangUp leaves text_ alone, so what a failed SSH helper said can still be taken until the
    // next Dial clears it here.
    HangUp();
    target_ = target;
    settings_ = settings;
    text_.clear();
    deadlineMs_ = nowMs + waitMs;
    if (target.kind == CallKind::Board) {
        StartBoard(settings);
        return;
    }
    // The board is never dialed: dialing_ stays false, so Advance reports Up at once when the
    // child started and NoCarrier when it did not.
    dialing_ = true;
    // The protocol clients exist before the socket connects so that their opening messages can be
    // queued the moment it does.
    if (target.kind == CallKind::Telnet)
        telnet_ = std::make_unique<TelnetClient>(settings.rows, 80,
                                                 TerminalTypesFor(settings.emulation));
    if (target.kind == CallKind::Rlogin)
        rlogin_ = std::make_unique<RloginClient>(UserLoginName(), target.user,
                                                 LoginTerminalType(settings.emulation),
                                                 settings.speed, settings.rows, 80);
    dial_.Start(target.host, target.port);
}

void ModemCall::StartBoard(const CallSettings &settings)
{
    int pair[2];
    if (StreamSocketPair(pair) != 0)
        return;
    // The password goes on a pipe, not on the command line where any user could read it.
    int secret[2];
    if (pipe2(secret, O_CLOEXEC) != 0) {
        CloseFd(pair[0]);
        CloseFd(pair[1]);
        return;
    }
    // The write end is closed here, so the reading end gives the password followed by end of file.
    WriteAllQuietly(secret[1], settings.guestPassword.data(), settings.guestPassword.size());
    CloseFd(secret[1]);
    child_ = SpawnOnDescriptor({settings.program, "--board", "--board-dir", settings.boardDir,
                                "--rows", std::to_string(settings.rows), "--caller", settings.caller,
                                "--guest-password-file", "/dev/fd/3"}, pair[1], secret[0]);
    CloseFd(secret[0]);
    // The parent's copies of the child's ends are closed so that only the child holds them.
    CloseFd(pair[1]);
    if (child_ < 0) {
        CloseFd(pair[0]);
        return;
    }
    SetNonBlocking(pair[0]);
    fd_ = pair[0];
}

// The helper process that runs the SSH session gets the connected socket; the call talks
// to it over a socket pair, as to the board.
bool ModemCall::StartSsh(int socket)
{
    int pair[2];
    // The socket is closed on every path, since it has been handed to this call.
    if (socket < 0 || StreamSocketPair(pair) != 0) {
        CloseFd(socket);
        return false;
    }
    SshCallOptions options;
    options.host = target_.host;
    options.port = target_.port;
    options.user = target_.user;
    options.terminalType = LoginTerminalType(settings_.emulation);
    options.rows = settings_.rows;
    options.knownHosts = settings_.knownHosts;
    options.verbose = settings_.verbose;
    child_ = SpawnOnDescriptor(SshCallCommand(settings_.program, options), pair[1], socket);
    CloseFd(pair[1]);
    CloseFd(socket);
    if (child_ < 0) {
        CloseFd(pair[0]);
        return false;
    }
    SetNonBlocking(pair[0]);
    fd_ = pair[0];
    negotiating_ = true;
    return true;
}

// What the SSH helper says before its connected mark is shown to the caller; the mark makes
// the call Up, and an end before it is a failed call.
ModemCall::Progress ModemCall::Negotiate()
{
    // The caller's typed answers to the helper's prompts are written first; a helper that has gone
    // ends the call.
    if (!Flush()) {
        HangUp();
        return Progress::NoCarrier;
    }
    for (;;) {
        char buffer[16384];
        long n = ReadSome(fd_, buffer, sizeof buffer);
        // Reading stops when nothing more waits, and the call stays Dialing while the helper has
        // not yet sent its mark.
        if (n == FD_WOULD_BLOCK)
            return Progress::Dialing;
        if (n <= 0) {
            HangUp();
            return Progress::NoCarrier;
        }
        std::string got(buffer, static_cast<size_t>(n));
        size_t mark = got.find(SshConnectedMark);
        if (mark == std::string::npos) {
            text_ += got;
            continue;
        }
        // Text before the mark is the helper's talk for the caller; what follows it goes to
        // early_, handed out by TakeText once the call is up.
        text_ += got.substr(0, mark);
        early_ = got.substr(mark + 1);
        negotiating_ = false;
        dialing_ = false;
        return Progress::Up;
    }
}

void ModemCall::TakeText(std::string &out)
{
    out += text_;
    text_.clear();
    // Data that came after the mark is held back until the call is up.
    if (!dialing_ && fd_ >= 0) {
        out += early_;
        early_.clear();
    }
}

ModemCall::Progress ModemCall::Advance(int64_t nowMs)
{
    // Negotiation is checked before dialing_, since both flags are true while the SSH helper is
    // logging in.
    if (negotiating_)
        return Negotiate();
    // Not dialing: a board call or a call already up is Up while it has a descriptor, and a
    // hung-up one is NoCarrier.
    if (!dialing_)
        return fd_ >= 0 ? Progress::Up : Progress::NoCarrier;
    switch (dial_.Step()) {
    case TcpDial::Connected:
        if (target_.kind == CallKind::Ssh) {
            if (!StartSsh(dial_.TakeSocket())) {
                HangUp();
                return Progress::NoCarrier;
            }
            return Negotiate();
        }
        dialing_ = false;
        fd_ = dial_.TakeSocket();
        if (telnet_)
            toRemote_ = telnet_->Greeting();
        if (rlogin_)
            toRemote_ = rlogin_->StartMessage();
        return Progress::Up;
    // A refused connection is reported as a busy line.
    case TcpDial::Refused:
        HangUp();
        return Progress::Busy;
    case TcpDial::Unresolved:
    case TcpDial::Unreachable:
    case TcpDial::Idle:
        HangUp();
        return Progress::NoCarrier;
    default:
        break;
    }
    // The deadline is checked only while the dial is still in progress, never during an SSH login,
    // because Negotiate returns first.
    if (nowMs >= deadlineMs_) {
        HangUp();
        return Progress::NoAnswer;
    }
    return Progress::Dialing;
}

// During negotiation fd_ is already the helper's socket, so it is waited on instead of the dial's.
int ModemCall::PollFd() const { return dialing_ && !negotiating_ ? dial_.PollFd() : fd_; }

short ModemCall::PollEvents(bool wantData) const
{
    if (negotiating_)
        return static_cast<short>(POLLIN | (toRemote_.empty() ? 0 : POLLOUT));
    if (dialing_)
        return dial_.PollEvents();
    if (fd_ < 0)
        return 0;
    // POLLRDHUP is always asked for, so a remote hang-up is seen even while the client has no room
    // for data; RLogin also waits for POLLPRI, its urgent data.
    short events = POLLRDHUP;
    if (wantData)
        events |= rlogin_ ? POLLIN | POLLPRI : POLLIN;
    if (!toRemote_.empty())
        events |= POLLOUT;
    return events;
}

bool ModemCall::Receive(std::string &toClient, size_t room)
{
    if (fd_ < 0)
        return false;
    uint8_t buffer[16384];
    // room caps the read so the client is never handed more than it has space for; with room 0
    // nothing is read and the call still counts as alive.
    size_t want = room < sizeof buffer ? room : sizeof buffer;
    if (want == 0)
        return true;
    unsigned char urgent;
    // The urgent byte is taken before ordinary data, and RLogin may queue a reply to it.
    if (rlogin_ && ReadUrgentByte(fd_, urgent) == 1)
        rlogin_->Urgent(urgent, toRemote_);
    long n = ReadSome(fd_, buffer, want);
    if (n == FD_WOULD_BLOCK)
        return true;
    if (n <= 0)
        return false;
    if (telnet_) {
        std::string reply;
        // Telnet negotiation replies are queued behind whatever the client already sent.
        telnet_->FromNetwork(buffer, static_cast<size_t>(n), toClient, reply);
        toRemote_ += reply;
    } else if (rlogin_) {
        rlogin_->FromNetwork(buffer, static_cast<size_t>(n), toClient);
    } else {
        toClient.append(reinterpret_cast<const char *>(buffer), static_cast<size_t>(n));
    }
    return true;
}

void ModemCall::Send(const uint8_t *bytes, size_t n)
{
    if (telnet_)
        telnet_->ToNetwork(bytes, n, toRemote_);
    else
        toRemote_.append(reinterpret_cast<const char *>(bytes), n);
}

bool ModemCall::Flush()
{
    if (fd_ < 0)
        return false;
    while (!toRemote_.empty()) {
        long n = WriteSome(fd_, toRemote_.data(), toRemote_.size());
        if (n < 0)
            return false;
        // A write that takes nothing ends this pass and leaves the rest queued for the next time
        // the descriptor is writable.
        if (n == 0)
            break;
        toRemote_.erase(0, static_cast<size_t>(n));
    }
    return true;
}

void ModemCall::HangUp()
{
    dial_.Cancel();
    dialing_ = false;
    negotiating_ = false;
    early_.clear();
    CloseFd(fd_);
    // The child is given BoardGraceMs to end on its own before EndChild returns.
    if (child_ > 0)
        EndChild(child_, BoardGraceMs);
    child_ = -1;
    telnet_.reset();
    rlogin_.reset();
    toRemote_.clear();
}

const char *ModemCall::KindName() const { return CallKindName(target_.kind); }
