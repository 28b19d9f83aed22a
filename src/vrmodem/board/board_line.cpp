/*
 * Reads and writes the caller's connection through two descriptors. ReadByte waits on the input
 * with a time-out. ReadKey builds keys from bytes, folding every form of Enter into '\r' and
 * escape sequences into arrow codes. ReadChoice and ReadText are built on ReadKey. afterCr_ lasts
 * across calls, so an LF that comes straight after a CR is dropped even when it arrives in a later
 * read.
 */
#include "vrmodem/board/board_line.h"

#include <chrono>

#include "platform/net/descriptor_io.h"

BoardLine::BoardLine(int inFd, int outFd, int idleSeconds)
    : inFd_(inFd), outFd_(outFd), idleMs_(idleSeconds > 0 ? idleSeconds * 1000 : -1)
{
}

void BoardLine::Send(std::string_view bytes)
{
    WriteAllQuietly(outFd_, bytes.data(), bytes.size());
}

int BoardLine::ReadByte(int timeoutMs)
{
    int ready = WaitForInput(inFd_, timeoutMs);
    // A wait result of 0 means the time-out passed with no input.
    if (ready == 0)
        return KEY_IDLE;
    unsigned char c;
    // A failed wait, or a read that yields no byte such as end of file, counts as a hang-up.
    if (ready < 0 || ReadUpTo(inFd_, &c, 1) != 1)
        return KEY_GONE;
    return c;
}

int BoardLine::ReadKey()
{
    for (;;) {
        int c = ReadByte(idleMs_);
        if (c < 0)
            return c;
        bool wasCr = afterCr_;
        afterCr_ = c == '\r';
        // NUL is skipped for the CR NUL form, and an LF straight after a CR is skipped. A CR LF
        // pair therefore gives one '\r', and a lone LF gives '\r' below.
        if (c == 0 || (c == '\n' && wasCr))
            continue;
        if (c == '\n')
            return '\r';
        if (c != 0x1b)
            return c;
        // An arrow key arrives as ESC [ A at once; a lone ESC is a key of its own.
        int next = ReadByte(50);
        if (next == KEY_GONE)
            return KEY_GONE;
        if (next != '[' && next != 'O')
            return 0x1b;
        int final = ReadByte(50);
        // Parameter digits, as in ESC [ 1 A, are skipped before the final letter.
        while (final >= '0' && final <= '9')
            final = ReadByte(50);
        switch (final) {
        case 'A': return KEY_UP;
        case 'B': return KEY_DOWN;
        case 'C': return KEY_RIGHT;
        case 'D': return KEY_LEFT;
        case KEY_GONE: return KEY_GONE;
        // Other sequences are dropped without a key, and so is one cut short by the 50 ms
        // time-out.
        default: continue;
        }
    }
}

int BoardLine::ReadChoice(std::string_view choices)
{
    for (;;) {
        int key = ReadKey();
        if (key < 0)
            return key;
        if (key > 0xff)
            continue;
        // Lower-case letters are raised, so choices must be written in upper case.
        key = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        if (choices.find(static_cast<char>(key)) != std::string_view::npos)
            return key;
    }
}

int BoardLine::ReadText(std::string &text, size_t maxLength, bool hidden)
{
    text.clear();
    for (;;) {
        int c = ReadKey();
        if (c < 0)
            return c;
        if (c == '\r') {
            Send("\r\n");
            return 0;
        }
        if (c == 8 || c == 0x7f) {
            if (!text.empty()) {
                text.pop_back();
                Send("\b \b");
            }
            continue;
        }
        // Only printable ASCII is taken. Characters beyond maxLength are ignored and not echoed.
        if (c < 0x20 || c > 0x7e || text.size() >= maxLength)
            continue;
        text += static_cast<char>(c);
        char echo = hidden ? '*' : static_cast<char>(c);
        Send(std::string_view(&echo, 1));
    }
}

void BoardLine::DrainInput(int quietMs, int limitMs)
{
    char junk[512];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        // Returns once quietMs pass with no input, or when the wait or read fails.
        if (WaitForInput(inFd_, quietMs) != 1)
            return;
        if (ReadUpTo(inFd_, junk, sizeof junk) <= 0)
            return;
    }
}
