// The scroll-back viewer: the buffer full-screen, moved through with the cursor keys, searched,
// marked, saved, quoted back to the remote side, or cleared.
#pragma once
#include <string>

// Runs on the keyboard thread while receiving is held, until Esc (or a quote or clear).
void ScrollBackViewer();

// The text last searched for; kept from one opening of the viewer to the next.
extern char ScrollSearchText[66];

// Writes the heading and the lines first..last (indices, inclusive) to path: 0, or -1 when
// the file cannot be created.
int SaveScrollBackLines(const char *path, long first, long last);
