/*
 * Shows text on the caller's line with control codes filtered out, and reads typed answers byte by
 * byte, echoing, erasing and ending them as a terminal line editor would; lastWasCr_ carries over
 * from one Ask to the next.
 */
#include "vrmodem/login_line.h"

#include "platform/descriptor_io.h"

namespace {
constexpr size_t MaxAnswer = 1024;
constexpr unsigned char Backspace = 0x08, Delete = 0x7f, CtrlC = 0x03, Escape = 0x1b;

void Put(int fd, const std::string &text) { WriteAllQuietly(fd, text.data(), text.size()); }
}

std::string ShowableText(const std::string &text)
{
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Kept are tab, printable ASCII and bytes from 0xa0 up; other C0 codes, DEL and 0x80 to
        // 0x9f are dropped, and LF becomes CR LF.
        if (c == '\n')
            out += "\r\n";
        else if (c == '\t' || (u >= 0x20 && u != 0x7f && (u < 0x80 || u >= 0xa0)))
            out += c;
    }
    return out;
}

void LoginLine::Say(const std::string &text) const { Put(out_, ShowableText(text)); }

bool LoginLine::ReadByte(unsigned char &byte) { return ReadUpTo(in_, &byte, 1) == 1; }

bool LoginLine::Ask(const std::string &prompt, bool echo, std::string &answer)
{
    answer.clear();
    Say(prompt);
    for (;;) {
        unsigned char byte;
        if (!ReadByte(byte))
            return false;
        // Kept across answers, so a terminal that ends lines with CR LF does not have its LF read
        // as an empty next answer.
        bool afterCr = lastWasCr_;
        lastWasCr_ = byte == '\r';
        if (byte == '\n' && afterCr)
            continue;  // the LF of a CR LF that ended the last answer
        if (byte == '\r' || byte == '\n') {
            Put(out_, "\r\n");
            return true;
        }
        if (byte == CtrlC || byte == Escape) {
            Put(out_, "\r\n");
            return false;
        }
        if (byte == Backspace || byte == Delete) {
            if (!answer.empty()) {
                answer.pop_back();
                if (echo)
                    Put(out_, "\b \b");
            }
            continue;
        }
        // Other control bytes are ignored, and bytes past MaxAnswer are read but not kept, so the
        // line goes on until it is ended.
        if (byte < 0x20 || answer.size() >= MaxAnswer)
            continue;
        answer += static_cast<char>(byte);
        if (echo)
            Put(out_, std::string(1, static_cast<char>(byte)));
    }
}
