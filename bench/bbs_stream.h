// The generated streams the benchmarks feed to terminals: a bulletin-board ANSI stream (colour
// changes, cursor addressing, CP437 box art, text, erases, scrolling) and plain text lines.
// Deterministic: the same bytes on every machine and run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace bbs {

class Lcg {
public:
    explicit Lcg(uint32_t seed = 12345) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint32_t state_;
};

inline const char *const Words[] = {"the",    "BBS",   "message", "board", "files", "download",
                             "sysop",  "node",  "online",  "ZMODEM", "area", "new",
                             "upload", "chat",  "door",    "game",  "bulletin", "mail"};

inline void Colour(std::string &s, Lcg &r) {
    switch (r.Below(4)) {
    case 0: s += "\x1b[0m"; break;
    case 1: s += "\x1b[1;" + std::to_string(30 + r.Below(8)) + "m"; break;
    case 2: s += "\x1b[" + std::to_string(30 + r.Below(8)) + ";" + std::to_string(40 + r.Below(8)) + "m"; break;
    default: s += "\x1b[0;1;" + std::to_string(30 + r.Below(8)) + ";4" + std::to_string(r.Below(8)) + "m";
    }
}

inline void TextLine(std::string &s, Lcg &r) {
    int width = 0, limit = 20 + r.Below(58);
    while (width < limit) {
        if (r.Below(5) == 0) Colour(s, r);
        const char *w = Words[r.Below(int(std::size(Words)))];
        s += w;
        s += ' ';
        width += int(std::char_traits<char>::length(w)) + 1;
    }
    s += "\r\n";
}

inline void BoxArt(std::string &s, Lcg &r) {
    int row = 1 + r.Below(18), col = 1 + r.Below(40), w = 10 + r.Below(30);
    Colour(s, r);
    s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\xc9" + std::string(w, '\xcd') + "\xbb";
    for (int i = 1; i <= 3; ++i) {
        s += "\x1b[" + std::to_string(row + i) + ";" + std::to_string(col) + "H\xba";
        Colour(s, r);
        s += std::string(w, "\xb0\xb1\xb2 "[r.Below(4)]);
        s += "\xba";
    }
    s += "\x1b[" + std::to_string(row + 4) + ";" + std::to_string(col) + "H\xc8" + std::string(w, '\xcd') + "\xbc";
}

inline void StatusBar(std::string &s, Lcg &r) {
    s += "\x1b[s\x1b[24;1H\x1b[0;30;47m\x1b[K Node " + std::to_string(r.Below(9)) +
         " \xb3 Time left: " + std::to_string(r.Below(60)) + " min\x1b[0m\x1b[u";
}

inline std::string MakeStream(size_t bytes) {
    Lcg r;
    std::string s;
    s.reserve(bytes + 4096);
    while (s.size() < bytes) {
        switch (r.Below(13)) {
        case 0: s += "\x1b[2J\x1b[H"; break;
        case 12:  // the editing and scrolling of today's BBS terminals
            s += "\x1b[" + std::to_string(1 + r.Below(3)) + "L\x1b[2P\x1b[3@\x1b[4X\x1b[1M\x1b[S\x1b[T";
            break;
        case 1: BoxArt(s, r); break;
        case 2: StatusBar(s, r); break;
        case 3: s += "\x1b[" + std::to_string(1 + r.Below(5)) + "A\x1b[K"; break;
        case 4: s += "\x1b[" + std::to_string(1 + r.Below(20)) + "C*"; break;
        default: TextLine(s, r);
        }
    }
    return s;
}

// Lines of words and CR LF only, no escape sequences.
inline std::string MakePlainText(size_t bytes) {
    Lcg r;
    std::string s;
    s.reserve(bytes + 128);
    while (s.size() < bytes) {
        int width = 0, limit = 20 + r.Below(58);
        while (width < limit) {
            const char *w = Words[r.Below(int(std::size(Words)))];
            s += w;
            s += ' ';
            width += int(std::char_traits<char>::length(w)) + 1;
        }
        s += "\r\n";
    }
    return s;
}

// Many short lines (one to three words) and CR LF: where the cost of each scrolled line shows.
inline std::string MakeShortLines(size_t bytes) {
    Lcg r;
    std::string s;
    s.reserve(bytes + 64);
    while (s.size() < bytes) {
        for (int words = 1 + r.Below(3); words > 0; --words) {
            s += Words[r.Below(int(std::size(Words)))];
            if (words > 1) s += ' ';
        }
        s += "\r\n";
    }
    return s;
}

}  // namespace bbs
