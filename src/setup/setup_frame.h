// Shared pieces of the setup drop-downs.
#pragma once
#include "screen/menus.h"

// A drop-down at columns left-right, rows top-bottom, its border lines ("▀" above, "▄" below)
// from column borderLeft to borderRight, items of lineWidth cells from borderLeft. Returns
// what MenuSelect returns. The screen under it is put back.
struct DropDown {
    int left, top, right, bottom;
    int borderLeft, borderRight;
    MenuItem *items;
    const char *const *helpTexts;
    const char *const *editHelpTexts;
    bool leftRightLeave = false;
    int startItem = 1;
};
int RunDropDown(const DropDown &drop);

// The allowed values of a configuration number, for MenuLayout::rangeOf.
bool ConfigNumberRange(const void *data, long &low, long &high);

// The drop-downs of the bar, each returning MenuSelect's result.
int ModemDropDown(bool leftRightLeave);
int DefaultsDropDown(bool leftRightLeave);
int FilesDropDown(bool leftRightLeave);
int ColorsDropDown(bool leftRightLeave);
int EmulationsDropDown(bool leftRightLeave);

// The transfer protocol list with its editor.
void ProtocolMenu();

// Whether the line-mode toggle of the Defaults drop-down differs from ExtendedRows.
bool LineModeChanged();
void ResetLineMode();
