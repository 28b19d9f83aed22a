// The setup menus: a bar of drop-downs across the top of the screen that edit the live
// configuration in place, saved or thrown away on leaving.
#pragma once

// The whole setup, until the user leaves through "EXIT". Returns 1 when the line-mode toggle
// was changed (the caller switches the line mode), else 0.
int SetupMenu();

// The "Port Configuration..." and "Emulations" drop-downs, also opened on their own.
void PortMenu();
void EmulationMenu();
