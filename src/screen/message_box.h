// Message boxes, one-line status texts and the short key wait.
#pragma once

// Saves the whole screen and draws a box for `lines` lines of text, `width` cells wide, with
// the title centred in its head; leaves the text window inside it for the caller's text.
// Boxes do not nest: a second open draws over the first and one close puts the screen back.
void OpenMessageBox(const char *title, int lines, int width);
void CloseMessageBox();

// Waits up to n half-seconds for a key; a key that comes ends the wait and is consumed.
// Returns the key code, or 0 when none came.
int WaitKeyOrTimeout(int halfSeconds);

// The text at column 1 of screen row `row` in StatusFg on StatusBg; the cursor does not move.
void ShowStatusText(const char *text, int row);
