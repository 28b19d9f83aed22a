#include "vrmodem/modem_call.h"

#include "platform/fd_io.h"
#include "platform/socket.h"
#include "platform/spawn_child.h"
#include "vrmodem/terminal_type.h"

namespace {
// How long the board gets to end on its own once its caller has hung up.
constexpr int BoardGraceMs = 500;
}

void ModemCall::Dial(const DialTarget &target, const CallSettings &settings, int64_t nowMs, int waitMs)
{
    HangUp();
    target_ = target;
    deadlineMs_ = nowMs + waitMs;
    if (target.kind == CallKind::Board) {
        StartBoard(settings);
        return;
    }
    dialing_ = true;
    if (target.kind == CallKind::Telnet)
        telnet_ = std::make_unique<TelnetClient>(settings.rows, 80,
                                                 TerminalTypesFor(settings.emulation));
    dial_.Start(target.host, target.port);
}

void ModemCall::StartBoard(const CallSettings &settings)
{
    int pair[2];
    if (StreamSocketPair(pair) != 0)
        return;
    child_ = SpawnOnDescriptor({settings.program, "--board", "--board-dir", settings.boardDir,
                                "--rows", std::to_string(settings.rows), "--guest-password",
                                settings.guestPassword}, pair[1]);
    CloseFd(pair[1]);
    if (child_ < 0) {
        CloseFd(pair[0]);
        return;
    }
    SetNonBlocking(pair[0]);
    fd_ = pair[0];
}

ModemCall::Progress ModemCall::Advance(int64_t nowMs)
{
    if (!dialing_)
        return fd_ >= 0 ? Progress::Up : Progress::NoCarrier;
    switch (dial_.Step()) {
    case TcpDial::Connected:
        dialing_ = false;
        fd_ = dial_.TakeSocket();
        if (telnet_)
            toRemote_ = telnet_->Greeting();
        return Progress::Up;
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
    if (nowMs >= deadlineMs_) {
        HangUp();
        return Progress::NoAnswer;
    }
    return Progress::Dialing;
}

int ModemCall::PollFd() const { return dialing_ ? dial_.PollFd() : fd_; }

short ModemCall::PollEvents(bool wantData) const
{
    if (dialing_)
        return dial_.PollEvents();
    if (fd_ < 0)
        return 0;
    short events = POLLRDHUP;
    if (wantData)
        events |= POLLIN;
    if (!toRemote_.empty())
        events |= POLLOUT;
    return events;
}

bool ModemCall::Receive(std::string &toClient, size_t room)
{
    if (fd_ < 0)
        return false;
    uint8_t buffer[16384];
    size_t want = room < sizeof buffer ? room : sizeof buffer;
    if (want == 0)
        return true;
    long n = ReadSome(fd_, buffer, want);
    if (n == FD_WOULD_BLOCK)
        return true;
    if (n <= 0)
        return false;
    if (telnet_) {
        std::string reply;
        telnet_->FromNetwork(buffer, static_cast<size_t>(n), toClient, reply);
        toRemote_ += reply;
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
    CloseFd(fd_);
    if (child_ > 0)
        EndChild(child_, BoardGraceMs);
    child_ = -1;
    telnet_.reset();
    toRemote_.clear();
}

const char *ModemCall::KindName() const
{
    switch (target_.kind) {
    case CallKind::Raw: return "raw";
    case CallKind::Board: return "board";
    default: return "telnet";
    }
}
