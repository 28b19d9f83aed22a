// Code page 437, the character set of every screen cell, against Unicode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The glyph a cell shows; control codes show their PC glyphs and 0 shows a blank.
char32_t Cp437ToUnicode(uint8_t c);
// The CP437 byte for a typed character; -1 when the code page has none. Control codes and
// the PC glyphs that stand for them are not typed characters and give -1, except ASCII ones.
int UnicodeToCp437(char32_t u);
// CP437 text as UTF-8 (for terminal titles).
std::string Cp437ToUtf8(const char *text);
// CP437 bytes as UTF-8 for files: every byte becomes the glyph it shows on the screen
// (box drawing, the PC glyphs of control codes), 0 a blank.
std::string Cp437BytesToUtf8(const char *bytes, size_t n);

// A cell on a terminal without UTF-8: a line-drawing character of the terminal's own set
// (the VT100 letter ncurses' ACS table is indexed by, as 'q' for a horizontal line), else
// an ASCII look-alike.
struct Cp437Narrow {
    char acs;     // 0: none; use ascii
    char ascii;   // printable ASCII, always set
};
Cp437Narrow Cp437ToNarrow(uint8_t c);
// CP437 text as plain ASCII look-alikes (for terminal titles without UTF-8).
std::string Cp437ToAscii(const char *text);
