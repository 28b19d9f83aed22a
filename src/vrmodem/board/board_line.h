// The caller's side of the board: keys in, CP437 ANSI screens out, with the idle time-out.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What ReadKey gives besides bytes 0-255.
enum BoardKey : int {
    KEY_GONE = -1,  // the caller hung up
    KEY_IDLE = -2,  // no key within the idle time
    KEY_UP = 0x101,
    KEY_DOWN,
    KEY_RIGHT,
    KEY_LEFT,
};

class BoardLine {
public:
    BoardLine(int inFd, int outFd, int idleSeconds);

    // Bytes as they are (screens already in CP437).
    void Send(std::string_view bytes);
    // A key: a byte, an arrow, or KEY_GONE / KEY_IDLE. Enter is '\r' whatever the caller's
    // terminal sends for it (CR, LF, CR LF, CR NUL).
    int ReadKey();
    // One of the keys in choices (letters in upper case, either case typed), or KEY_GONE /
    // KEY_IDLE. Other keys are ignored without a word: typing ahead or line noise must not
    // make the board draw its screen again and again.
    int ReadChoice(std::string_view choices);
    // A line typed with echo ('*' for each character when hidden), at most maxLength
    // printable characters. 0 when Enter ended it, else KEY_GONE or KEY_IDLE.
    int ReadText(std::string &text, size_t maxLength, bool hidden);
    // Throws away input until none has come for quietMs (at most limitMs in all): what is
    // left of a file transfer must not become menu keys.
    void DrainInput(int quietMs, int limitMs);

    int InFd() const { return inFd_; }
    int OutFd() const { return outFd_; }

private:
    int ReadByte(int timeoutMs);  // byte, KEY_GONE, or KEY_IDLE at the time-out

    int inFd_, outFd_;
    int idleMs_;
    bool afterCr_ = false;
};
