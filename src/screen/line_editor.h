// The one-line text editor behind every input field.
#pragma once

// Key lists are ended by -1; at most 255 entries are examined.
constexpr int KeyListEnd = -1;

// Edits buffer (room for maxLength + 1 bytes) in a field of `width` cells that starts at the
// cursor, in the current attribute. Returns the exit key as character * 1000 + scan code (Enter
// 13028, Escape 27001) with trailing blanks removed, or 0 when a character 255 ends the edit.
int EditLine(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
             const int *exitChars, int start);

// EditLine for a field that offers a value: a character typed before any editing key (arrows,
// Home, End, Insert, Delete, Backspace) replaces the whole offered text instead of adding to it.
int EditPresetLine(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
                   const int *exitChars, int start);

// The insert mode is one flag for the whole program, toggled by Insert, off at start.
bool EditInsertMode();
void SetEditInsertMode(bool on);

// The cursor shape windows and menus return to (NormalCursor: underline when set).
int NormalCursorShape();
