// The caller's line while a login is negotiated before the call is connected: what the remote
// host or the modem says is shown there, and answers are typed there, as on a terminal.
#pragma once
#include <string>

class LoginLine {
public:
    LoginLine(int in, int out) : in_(in), out_(out) {}

    // Shows text (from the remote host or our own): control characters other than tab and
    // line feed are left out, so a hostile prompt cannot drive the terminal; a line feed
    // becomes CR LF.
    void Say(const std::string &text) const;
    // Shows prompt and reads one line typed in answer (ended by CR or LF; BS and DEL erase).
    // Typed characters are echoed only when echo is set. false when the line ends, Ctrl-C or
    // Esc gives up, or the answer would exceed a sane length.
    bool Ask(const std::string &prompt, bool echo, std::string &answer);

private:
    bool ReadByte(unsigned char &byte);
    int in_, out_;
    bool lastWasCr_ = false;
};

// text without the control characters (and C1 codes) a terminal would act on.
std::string ShowableText(const std::string &text);
