#include "platform/cp437.h"

namespace {

// Look-alikes for 0x00-0x1F (the PC glyphs of the control codes) and 0x7F-0xFF.
constexpr char LowAscii[33] = " OO****o*oo++dd*><|!PS_|^v><--^v";
constexpr char HighAscii[130] =
    "^"                     // 0x7F
    "CueaaaaceeeiiiAA"      // 0x80
    "EaAooouuyOUcLYPf"      // 0x90
    "aiounNao?--24!<>"      // 0xA0
    "###|++++++|+++++"      // 0xB0
    "++++-++++++++=++"      // 0xC0
    "+++++++++++#####"      // 0xD0
    "aBGpSsutFOOd8fen"      // 0xE0
    "=+><()/~o..vn2# ";     // 0xF0

struct AcsRow {
    uint8_t cp437;
    char acs;
};

// The line-drawing set: single and double lines alike, shades, blocks and the few symbols
// the VT100 set has.
constexpr AcsRow Acs[] = {
    {0x04, '`'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},
    {0x9C, '}'}, {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'},
    {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'},
    {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'},
    {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'}, {0xC6, 't'},
    {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'},
    {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'},
    {0xD9, 'j'}, {0xDA, 'l'}, {0xDB, '0'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'},
    {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'}, {0xFE, '0'},
};

}  // namespace

Cp437Narrow Cp437ToNarrow(uint8_t c)
{
    char ascii = c < 0x20 ? LowAscii[c] : c < 0x7F ? char(c) : HighAscii[c - 0x7F];
    for (const AcsRow &row : Acs)
        if (row.cp437 == c) return {row.acs, ascii};
    return {0, ascii};
}

std::string Cp437ToAscii(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) out += Cp437ToNarrow(uint8_t(*p)).ascii;
    return out;
}
