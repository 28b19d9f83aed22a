// Program messages on the terminal, drawn by the active emulation.
#pragma once

// A program message on the terminal, through the active emulation, in MessageFg on TerminalBg;
// the console attribute is left as it was.
void ShowTerminalMessage(const char *text);
