// The keyboard loop: one key at a time, it becomes the command menu, a macro (text for the
// link, possibly with commands in braces) or an ordinary key sent through the output
// translate table.
#pragma once

enum : int {
    KEY_ESCAPE = 0x011B,
    KEY_ENTER = 0x1C0D,
    KEY_COMMAND_MENU = 0x2B1C,  // Ctrl-\ .
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
};

// Reads one key (waiting for it) and handles it; returns the key code handled, as the
// emulation mapped it.
int HandleKey();

// Sends a macro text to the link with SendPaced, running each word in braces as a command.
void SendWithCommands(const char *text);
