// The command menu: every command of the command table on one screen, with the keys bound to
// them, the state of the toggles, and keys to rebind commands or choose a built-in key set.
#pragma once

enum : int { CommandWordSize = 32 };

// Shows the menu and writes the chosen command word into result (empty when none). A key
// the menu does not use closes it unread, so that it reaches the keyboard loop next.
void CommandMenu(char *result);

// The item the arrow key moves to from item current (0-33); other keys leave it.
int CommandMenuMove(int current, int key);
