// The scroll-back buffer: every received line since the buffer was started, oldest first.
// Lines are numbered from 1 (the first line after a start); the line with number n is at index
// n - 1. Lines are kept in blocks of text with an offset table, a few bytes per line beyond
// the text itself.
#pragma once
#include <cstddef>
#include <string>

enum : int { SCROLL_LINE_COLS = 80 };

// Start: empty and active. Stop: inactive, lines kept until the next start. Clear: every line
// released, then started afresh.
void ScrollBackStart();
void ScrollBackStop();
void ScrollBackClear();
bool ScrollBackActive();

// Appends a line (its first 80 characters) when the buffer is active and the ScrollBack
// setting is on. A line that finds no memory is not stored.
void ScrollBackAppend(const char *text);

long ScrollBackCount();
// The first 80 characters of the line at index (0-based), not padded; empty when out of range.
std::string ScrollBackLine(long index);
// The same without trailing blanks, as saved and quoted.
std::string ScrollBackLineTrimmed(long index);

// Searching towards older lines, starting at from - 1: the index of the first line whose
// characters, in upper case, contain needle (already upper case); -1 when none does.
long ScrollBackFindOlder(long from, const std::string &upperNeedle);

// Bytes the buffer holds for its lines (text, offsets and block headers).
size_t ScrollBackBytes();
