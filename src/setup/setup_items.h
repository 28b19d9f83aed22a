// Building menu items for the setup drop-downs.
#pragma once
#include <vector>

#include "screen/menus.h"

// An item; the hot key is the first occurrence of `hot` in the label, or the label's first
// capital letter when `hot` is 0.
MenuItem SetupItem(const char *label, int labelCells, int shown, int maxLength, char type,
                   void (*callback)(void *), void *data, char hot = 0);
MenuItem SetupSeparator(int labelCells);
MenuItem SetupEnd();
