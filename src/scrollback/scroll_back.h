// The scroll-back buffer: the newest received lines since the buffer was started, oldest
// first. Lines are numbered from 1 (the first line after a start); the line with number n is at
// index n - 1, and numbering goes on counting when old lines are dropped. Lines are kept in
// blocks of text with an offset table, a few bytes per line beyond the text itself; when the
// buffer holds its limit of lines, the oldest block of lines is dropped to make room, so memory
// stays bounded however long the session runs.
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

// The most lines kept (the default, or VR_SCROLLBACK_LINES as the session reads it). A new
// limit takes effect at the next start; ScrollBackSetLimit clamps it to at least 64 lines.
enum : long { SCROLL_BACK_DEFAULT_LINES = 100000, SCROLL_BACK_MIN_LINES = 64 };
void ScrollBackSetLimit(long lines);
long ScrollBackLimit();

// Appends a line (its first 80 characters; length is the line's length, so the text is not
// scanned for its end) when the buffer is active and the ScrollBack setting is on. A line that
// finds no memory is not stored.
void ScrollBackAppend(const char *text, size_t length);

// One past the index of the newest line (the count of lines numbered since the start), and the
// index of the oldest line still kept.
long ScrollBackCount();
long ScrollBackOldest();
// The first 80 characters of the line at index (0-based), not padded; empty when out of range
// or dropped.
std::string ScrollBackLine(long index);
// The same without trailing blanks, as saved and quoted.
std::string ScrollBackLineTrimmed(long index);

// Searching towards older lines, starting at from - 1: the index of the first line whose
// characters, in upper case, contain needle (already upper case); -1 when no line still kept
// does.
long ScrollBackFindOlder(long from, const std::string &upperNeedle);

// Bytes the buffer holds for its lines (text, offsets and block headers).
size_t ScrollBackBytes();
