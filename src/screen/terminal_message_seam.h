// Passes a program message through the active emulation and refreshes the display.
#pragma once

void EmulateMessageText(const char *text);
