// The modem itself: the client's line in command mode goes to the AT command engine, in online
// mode to the call; the two meet at the "+++" escape, the dial and the hang-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vrmodem/at_engine.h"
#include "vrmodem/client_line.h"
#include "vrmodem/escape_guard.h"
#include "vrmodem/modem_call.h"
#include "vrmodem/modem_options.h"

class ModemServer {
public:
    explicit ModemServer(const ModemOptions &options);

    // Starts serving the pipe (or the pty); "" or a message for the user.
    std::string Open();
    // Serves clients until a byte arrives on stopFd (the end signals); returns that signal.
    int Run(int stopFd);
    // Hangs up and removes what Open made.
    void Close();

    const std::string &SocketPath() const { return socketPath_; }
    const ClientLine &Line() const { return line_; }

    // Bytes queued for one side before the other side is no longer read.
    static constexpr size_t BufferCap = 65536;

private:
    enum class Mode { Command, Dialing, Online, Held };

    void FromClient(const uint8_t *bytes, size_t n, int64_t now);
    void Act(const ModemAction &action, int64_t now);
    void Dial(const std::string &number, int64_t now);
    void DialProgress(int64_t now);
    std::string CallerName() const;
    void CallEnded(bool tellClient);
    void ClientGone();
    void ServeCall(short events, int64_t now);
    bool WriteClient();
    void SetCarrier(bool up);
    void Log(const std::string &text) const;
    int TimeoutMs(int64_t now) const;

    ModemOptions options_;
    CallSettings settings_;
    ClientLine line_;
    std::string socketPath_;
    AtEngine engine_;
    ModemCall call_;
    EscapeGuard guard_;
    Mode mode_ = Mode::Command;
    std::string toClient_;
    int carrier_ = -1;
};

int64_t ModemClockMs();
