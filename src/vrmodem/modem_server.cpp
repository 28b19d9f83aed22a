/*
 * Runs the modem as one poll loop: Run waits on the stop descriptor, the listening socket, the
 * connected client and the call's descriptor, then gives client bytes to FromClient and call
 * events to ServeCall. FromClient routes bytes by mode_. In Command they go byte by byte to the AT
 * engine, whose actions Act turns into a dial, a return online or a hang-up. In Online they go
 * past the escape guard to the call. A call moves from Command to Dialing to Online; an escape
 * moves Online to Held, from which ATO resumes and a hang-up returns to Command. Text for the
 * client collects in toClient_ until WriteClient drains it.
 */
#include "vrmodem/modem_server.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>

#include "platform/net/descriptor_io.h"
#include "platform/serial/modem_lines.h"
#include "platform/fs/paths.h"
#include "platform/serial/serial.h"

namespace {
// While no program has the pty open, how often to look again.
constexpr int PtyLookMs = 200;
}

// Milliseconds on the steady clock, so changes of wall-clock time do not move deadlines; only
// differences between two values mean anything.
int64_t ModemClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Only the settings fixed for the program's life are copied here; emulation and caller are filled
// at each dial, from the AT engine and the connected client of that moment.
ModemServer::ModemServer(const ModemOptions &options) : options_(options), engine_(options.speed)
{
    settings_.rows = options.rows;
    settings_.boardDir = options.boardDir;
    settings_.guestPassword = options.guestPassword;
    settings_.knownHosts = options.knownHosts;
    settings_.speed = options.speed;
    settings_.verbose = options.verbose;
}

std::string ModemServer::Open()
{
    // A pty takes the place of the pipe: socketPath_ stays empty, so SetCarrier and Close publish
    // and withdraw no modem lines.
    if (!options_.pty.empty()) {
        std::string error = line_.ServePty(options_.pty);
        if (error.empty())
            Log("serving the pty " + line_.SlavePath() + " through " + options_.pty);
        return error;
    }
    socketPath_ = PipePath(options_.pipe.c_str());
    if (socketPath_.empty())
        return "'" + options_.pipe + "' is not a usable pipe name";
    // A prefix test: only a socket inside PipeDirectory needs that directory made first, and a
    // pipe name mapped elsewhere is used as it is.
    if (socketPath_.rfind(PipeDirectory() + "/", 0) == 0 && EnsurePipeDirectory() != 0)
        return "cannot use the pipe directory " + PipeDirectory();
    std::string error = line_.ServePipe(socketPath_);
    if (!error.empty()) {
        // Clearing the path keeps Close from withdrawing modem lines for a socket that was never
        // served.
        socketPath_.clear();
        return error;
    }
    // carrier_ starts at -1, so this first call always publishes CTS and DSR without DCD, before
    // any client has come.
    SetCarrier(false);
    Log("serving " + socketPath_);
    return "";
}

void ModemServer::Close()
{
    // The call is hung up before the line closes; modem lines are withdrawn only when a pipe was
    // served.
    call_.HangUp();
    line_.Close();
    if (!socketPath_.empty())
        WithdrawModemLines(socketPath_);
    socketPath_.clear();
}

void ModemServer::Log(const std::string &text) const
{
    if (options_.verbose)
        std::fprintf(stderr, "vrmodem: %s\n", text.c_str());
}

// The lines as the pipe's client reads them: the modem is always ready, carrier while a call
// is up.
void ModemServer::SetCarrier(bool up)
{
    // Since carrier_ is -1 at first, it never equals 0 or 1 on the first call, so that call always
    // publishes; afterwards only changes are published.
    if (socketPath_.empty() || carrier_ == static_cast<int>(up))
        return;
    carrier_ = up;
    PublishModemLines(socketPath_, MODEM_CTS | MODEM_DSR | (up ? MODEM_DCD : 0));
}

void ModemServer::FromClient(const uint8_t *bytes, size_t n, int64_t now)
{
    // Command bytes are fed one at a time because any one of them may change mode_. The mode is
    // looked at again before each byte, so the rest of a read goes to whichever side now owns the
    // line. Example: "ATO\r" plus data in one read while Held: after the CR, Act sets Online and
    // the next pass sends the remaining bytes to the call.
    size_t i = 0;
    while (i < n) {
        if (mode_ == Mode::Online) {
            // The guard sees the bytes with the engine's escape character and guard time; Run
            // later asks it whether an escape is due. The bytes still go to the call.
            guard_.Data(bytes + i, n - i, now, static_cast<uint8_t>(engine_.EscapeChar()),
                        engine_.GuardTimeMs());
            call_.Send(bytes + i, n - i);
            return;
        }
        if (mode_ == Mode::Dialing && call_.Negotiating()) {
            // An SSH login's prompts are answered on the line.
            call_.Send(bytes + i, n - i);
            return;
        }
        // A read that gives up the dial discards the rest of its bytes, and so does a read holding
        // only the line feed.
        if (mode_ == Mode::Dialing) {
            // A key while dialing gives up the call; a line feed after the command's CR is
            // part of the command.
            if (bytes[i] != '\n') {
                Log("dialing given up by the client");
                call_.HangUp();
                mode_ = Mode::Command;
                engine_.Result(ModemResult::NoCarrier, toClient_);
            }
            return;
        }
        std::vector<ModemAction> actions;
        // Feed may put result text on toClient_ and report actions, which run in order before the
        // next byte.
        engine_.Feed(bytes[i++], toClient_, actions);
        for (const ModemAction &a : actions)
            Act(a, now);
        // What came with a dial command was typed before the dialing began.
        if (mode_ == Mode::Dialing)
            return;
    }
}

void ModemServer::Act(const ModemAction &action, int64_t now)
{
    switch (action.kind) {
    case ModemAction::Dial:
        // Only one call exists, so a dial while one is held answers ERROR.
        if (mode_ == Mode::Held) {
            engine_.Result(ModemResult::Error, toClient_);
            return;
        }
        Dial(action.number, now);
        return;
    case ModemAction::Online:
        // ATO only resumes a held call; anywhere else it answers NO CARRIER.
        if (mode_ != Mode::Held) {
            engine_.Result(ModemResult::NoCarrier, toClient_);
            return;
        }
        mode_ = Mode::Online;
        guard_.Restart(now);
        engine_.Result(ModemResult::Connect, toClient_);
        return;
    case ModemAction::Hangup:
    case ModemAction::Reset:
        // Hang-up and reset end a held or online call without a NO CARRIER from here; in other
        // modes they do nothing.
        if (mode_ == Mode::Held || mode_ == Mode::Online) {
            Log("hung up");
            CallEnded(false);
        }
        return;
    }
}

void ModemServer::Dial(const std::string &number, int64_t now)
{
    std::string text;
    // The directory file is read at each dial, so edits count from the next call; without the file
    // LookUpNumber gets null in place of its text.
    bool haveDirectory = ReadDirectoryFile(options_.directory, text);
    DialTarget target;
    std::string why;
    if (!LookUpNumber(number, haveDirectory ? &text : nullptr, target, why)) {
        Log("cannot dial '" + number + "': " + why);
        // The reason "no number" answers ERROR; every other failed lookup reads to the client as
        // NO CARRIER.
        engine_.Result(why == "no number" ? ModemResult::Error : ModemResult::NoCarrier, toClient_);
        return;
    }
    // SSH and RLogin need a user: an entry without one takes the local login name, and a name that
    // fails IsSafeUserName ends the dial before anything connects.
    if ((target.kind == CallKind::Ssh || target.kind == CallKind::Rlogin) && target.user.empty())
        target.user = UserLoginName();
    if ((target.kind == CallKind::Ssh || target.kind == CallKind::Rlogin) && !IsSafeUserName(target.user)) {
        Log("cannot dial '" + number + "': no usable user name");
        engine_.Result(ModemResult::NoCarrier, toClient_);
        return;
    }
    if (target.kind == CallKind::Board)
        Log("dialing '" + number + "': the demo board");
    else
        Log("dialing '" + number + "': " + target.host + " port " + std::to_string(target.port) +
            " (" + CallKindName(target.kind) + ")");
    settings_.emulation = engine_.TerminalEmulation();
    settings_.caller = CallerName();
    // The call takes its deadline from the engine's wait-for-carrier time. DialProgress runs at
    // once, so a call that ends or connects straight away answers in this same round.
    call_.Dial(target, settings_, now, engine_.WaitForCarrierMs());
    mode_ = Mode::Dialing;
    DialProgress(now);
}

// Who is calling, as the board's wrong-password delays tell callers apart: the user of the
// program on the pipe, or the pty.
std::string ModemServer::CallerName() const
{
    if (line_.IsPty())
        return "pty " + options_.pty;
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the uid of the process that connected to the Unix socket; when it cannot
    // be read the caller is "local".
    if (getsockopt(line_.Fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        return "uid " + std::to_string(peer.uid);
    return "local";
}

void ModemServer::DialProgress(int64_t now)
{
    ModemCall::Progress progress = call_.Advance(now);
    // Text the call produced is moved to the client before any result code, so the client reads it
    // in the order it came.
    call_.TakeText(toClient_);
    ModemResult result;
    switch (progress) {
    case ModemCall::Progress::Dialing:
        return;
    case ModemCall::Progress::Up:
        Log(std::string("connected (") + call_.KindName() + ")");
        mode_ = Mode::Online;
        guard_.Restart(now);
        // The engine is told a call is held; CallEnded clears this again.
        engine_.SetCallHeld(true);
        SetCarrier(true);
        engine_.Result(ModemResult::Connect, toClient_);
        call_.TakeText(toClient_);
        return;
    case ModemCall::Progress::Busy: result = ModemResult::Busy; break;
    case ModemCall::Progress::NoAnswer: result = ModemResult::NoAnswer; break;
    // Any progress value other than Dialing, Up, Busy and NoAnswer answers NO CARRIER.
    default: result = ModemResult::NoCarrier; break;
    }
    Log(progress == ModemCall::Progress::Busy ? "refused" :
        progress == ModemCall::Progress::NoAnswer ? "no answer" : "no connection");
    mode_ = Mode::Command;
    engine_.Result(result, toClient_);
}

void ModemServer::CallEnded(bool tellClient)
{
    // tellClient is false when the client asked for the hang-up or has gone, and true when the
    // remote side ended the call; carrier drops either way.
    call_.HangUp();
    mode_ = Mode::Command;
    engine_.SetCallHeld(false);
    SetCarrier(false);
    if (tellClient)
        engine_.Result(ModemResult::NoCarrier, toClient_);
}

void ModemServer::ClientGone()
{
    Log("the client has gone");
    // A call in any mode but Command is ended and unsent text dropped, so the next client finds a
    // free modem with nothing left over.
    if (mode_ != Mode::Command)
        CallEnded(false);
    toClient_.clear();
    line_.Drop();
}

void ModemServer::ServeCall(short events, int64_t now)
{
    // The client's bytes of this round may have ended the call the events were about.
    if (mode_ == Mode::Command)
        return;
    // While dialing, each round advances the call whatever its events were.
    if (mode_ == Mode::Dialing) {
        DialProgress(now);
        return;
    }
    // A held call relays nothing, so only a hang-up or error on its descriptor matters; it ends
    // the call with NO CARRIER.
    if (mode_ == Mode::Held && (events & (POLLRDHUP | POLLHUP | POLLERR))) {
        Log("the remote side has gone");
        CallEnded(true);
        return;
    }
    bool alive = true;
    // Receive is asked for no more than the room below BufferCap, so the call never grows
    // toClient_ past it. Hang-up and error events go through Receive too, so it can report the
    // end.
    if (mode_ == Mode::Online && (events & (POLLIN | POLLPRI | POLLRDHUP | POLLHUP | POLLERR)) &&
        toClient_.size() < BufferCap)
        alive = call_.Receive(toClient_, BufferCap - toClient_.size());
    // Flush runs on hang-up or error as well as on POLLOUT, so a failed send shows the end of the
    // call.
    if (alive && (events & (POLLOUT | POLLHUP | POLLERR)))
        alive = call_.Flush();
    if (!alive) {
        Log("the remote side has gone");
        CallEnded(true);
    }
}

bool ModemServer::WriteClient()
{
    int fd = line_.Fd();
    // A write of 0 bytes ends writing for this round and keeps the rest for the next POLLOUT; only
    // a negative return reports the client lost.
    while (fd >= 0 && !toClient_.empty()) {
        long n = WriteSome(fd, toClient_.data(), toClient_.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        toClient_.erase(0, static_cast<size_t>(n));
    }
    return true;
}

int ModemServer::TimeoutMs(int64_t now) const
{
    // Online the wait ends when the escape guard is due, while dialing at the call's deadline,
    // otherwise never (-1); a time already past gives 0. With a pty no program has open the wait
    // is capped at PtyLookMs: a deadline 5000 ms away becomes 200.
    int64_t due = -1;
    if (mode_ == Mode::Online)
        due = guard_.DueAt(engine_.GuardTimeMs());
    else if (mode_ == Mode::Dialing)
        due = call_.DeadlineMs();
    int timeout = due < 0 ? -1 : static_cast<int>(due > now ? due - now : 0);
    if (line_.IsPty() && line_.Fd() < 0 && (timeout < 0 || timeout > PtyLookMs))
        timeout = PtyLookMs;
    return timeout;
}

int ModemServer::Run(int stopFd)
{
    PollSet set;
    for (;;) {
        int64_t now = ModemClockMs();
        // With no client descriptor there is nothing to poll for the pty, so every round asks
        // CheckPty, and TimeoutMs keeps rounds short meanwhile.
        if (line_.IsPty() && line_.Fd() < 0 && line_.CheckPty())
            Log("a program opened the pty");
        int client = line_.Fd();
        // Back-pressure: the client is read only while both toClient_ and the call's unsent bytes
        // are under BufferCap, and the call is read only online while toClient_ has room.
        bool clientRoom = toClient_.size() < BufferCap && call_.Pending() < BufferCap;
        bool wantData = mode_ == Mode::Online && toClient_.size() < BufferCap;
        short callEvents = 0;
        if (mode_ == Mode::Dialing)
            callEvents = call_.PollEvents(false);
        else if (mode_ == Mode::Online)
            callEvents = (wantData || call_.Pending() > 0) ? call_.PollEvents(wantData) : 0;
        else if (mode_ == Mode::Held)
            callEvents = call_.PollEvents(false);
        // When no data is wanted, POLLRDHUP is dropped online, so a remote that has closed cannot
        // wake the wait again and again while its data cannot yet be taken.
        if (mode_ == Mode::Online && !wantData)
            callEvents &= ~POLLRDHUP;

        set.Clear();
        int stopSlot = set.Add(stopFd, POLLIN);
        int listenSlot = set.Add(line_.ListenFd(), POLLIN);
        int clientSlot = set.Add(client, static_cast<short>((clientRoom ? POLLIN : 0) |
                                                             (toClient_.empty() ? 0 : POLLOUT)));
        int callSlot = set.Add(call_.PollFd(), callEvents);
        set.Wait(TimeoutMs(now));
        // The time is taken again after the wait, so the handlers and the guard see when they ran.
        now = ModemClockMs();

        // A stop signal counts before anything else in the round; Run returns 1 and leaves the
        // cleanup to Close.
        if (set.Events(stopSlot))
            return 1;
        short ce = set.Events(clientSlot);
        if (ce & POLLIN) {
            uint8_t buffer[16384];
            long n = ReadSome(client, buffer, sizeof buffer);
            // A read of 0 bytes, or any failure but would-block, counts as a hang-up: POLLHUP is
            // added to the client's events.
            if (n > 0)
                FromClient(buffer, static_cast<size_t>(n), now);
            else if (n != FD_WOULD_BLOCK)
                ce |= POLLHUP;
        }
        if (ce & (POLLHUP | POLLERR)) {
            ClientGone();
            // client is set to -1 so the checks below no longer use the descriptor that was
            // dropped.
            client = -1;
        }
        // After the client's own events: a client that hangs up and connects again at once
        // (vr2os2's HANG-UP) finds the modem free, not busy with its old connection.
        // One that hung up just after the wait is gone as well, though its hang-up shows only
        // in the next round.
        if (set.Events(listenSlot) && client >= 0 && PeerHasHungUp(client)) {
            ClientGone();
            client = -1;
        }
        if (set.Events(listenSlot) && line_.Accept())
            Log("a client has come");

        // While dialing, ServeCall runs even without a call slot, so the dial's deadline and
        // progress are looked at every round.
        if (callSlot >= 0 || mode_ == Mode::Dialing)
            ServeCall(set.Events(callSlot), now);
        // A completed escape moves the call to Held and answers OK; the call itself stays open.
        if (mode_ == Mode::Online && guard_.TakeDue(now, engine_.GuardTimeMs())) {
            Log("escaped to command mode");
            mode_ = Mode::Held;
            engine_.Result(ModemResult::Ok, toClient_);
        }
        // Online and held, the call's queued bytes are pushed out every round, not only when its
        // POLLOUT came.
        if (mode_ == Mode::Online || mode_ == Mode::Held)
            if (!call_.Flush()) {
                Log("the remote side has gone");
                CallEnded(true);
            }
        // A failed write counts as the client leaving; with no client, queued text is dropped and
        // not kept for the next one.
        if (line_.Fd() >= 0 && !WriteClient())
            ClientGone();
        if (line_.Fd() < 0)
            toClient_.clear();
    }
}
