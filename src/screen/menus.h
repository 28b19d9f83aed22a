// The scrolling menu of typed items that every setup screen uses, the horizontal menu bar and
// the one-line help text shown under menus.
#pragma once
#include <cstdint>

// One row of a menu table; a table ends with an item labelled "!END!".
struct MenuItem {
    char label[60];
    int32_t labelCells;     // cells given to the label; the value column starts after it
    int32_t valueCells;     // cells in which the value is shown and edited
    int32_t maxLength;      // longest value text the editor accepts
    int32_t hotkeyPos;      // 1-based position of the hot-key letter in the label; 0 = none
    char type;              // c d h l s o y f g r n (see MenuSelect)
    void (*callback)(void *data);
    void *data;
};

constexpr const char *MenuEndLabel = "!END!";

// Types: 'c' char, 'd' int16_t decimal, 'h' int16_t hexadecimal, 'l' int32_t decimal,
// 's' char string (room for maxLength + 1), 'o' On/Off and 'y' Yes/No of an int16_t flag,
// 'f' callback then stay (shows the string at data unless data is a small number),
// 'g' callback then leave with index + 1, 'r' leave with the index, 'n' caption.
struct MenuLayout {
    int left = 1, top = 1, right = 80, bottom = 25;   // the box
    const int16_t *helpRow = nullptr;                  // normally &Config.StatusRow
    MenuItem *items = nullptr;
    const char *const *helpTexts = nullptr;            // one per item, shown while moving
    const char *const *editHelpTexts = nullptr;        // one per item, shown while editing
    int exitKey = 0x011B;                              // leaves with -1
    int firstRow = 0, firstColumn = 0;                 // of the list inside the box
    int lineWidth = 0;                                 // cells per item row
    int helpFg = 0, helpBg = 7;
    int textFg = 7, textBg = 0;
    int hotkeyFg = 15;
    int frameFg = 7, frameBg = 0;
    int barFg = 0, barBg = 7;
    const char *title = "";                            // empty: the caller drew the window
    int startItem = 0;                                 // 1-based; nonzero also gives a shadow
    bool leftRightLeave = false;                       // Left/Right leave, returning the key
    // For 'd' and 'l' items: gives the allowed values of the number at `data`; a value outside
    // them is refused, the range shown on the help row, and the number edited again.
    bool (*rangeOf)(const void *data, long &low, long &high) = nullptr;
};

// Takes the status row and every colour of the menu from the configuration.
void UseConfiguredMenuColours(MenuLayout &menu);

// A menu in the box left..right, top..bottom with the configured colours, listing `items`
// in rows of `lineWidth` cells with one help text per item for moving and one for editing
// (null: none shown while editing); `startItem` is 1-based, 0 for a menu without a shadow.
MenuLayout ConfiguredMenu(int left, int top, int right, int bottom, int lineWidth, MenuItem *items,
                          const char *const *helpTexts, const char *const *editHelpTexts,
                          const char *title = "", int startItem = 0);

// Runs the menu until an item leaves it or the exit key is pressed. Returns -1 for the exit
// key, the index for 'r', index + 1 for 'g', or the key code of Left/Right when they leave.
int MenuSelect(const MenuLayout &menu);

// Number of items before "!END!".
int MenuItemCount(const MenuItem *items);

// texts[index] in the first 79 cells of screen row `row`, ▒ in column 80, all in fg on bg.
void ShowHelpLine(const char *const *texts, int row, int index, int fg, int bg);

struct MenuBarLayout {
    bool restoreBarRow = false, restoreHelpRow = false;
    const int16_t *helpRow = nullptr;
    int barRow = 1;
    const char *const *items = nullptr;                // ended by "!END!"
    const char *const *helpTexts = nullptr;
    int *current = nullptr;
    int helpFg = 0, helpBg = 7, textFg = 7, textBg = 0, barFg = 0, barBg = 7;
    int columnBefore = 0;                              // items start at columnBefore + 1
};

// Draws the bar, reads one key, moves the selection for Left/Right/Home/End and returns the key.
int MenuBar(const MenuBarLayout &menu);

// A question answered on a one-line bar at the cursor's row: the items in fg on bg, the
// selection reversed, the help texts in black on light grey at row 25. Returns the item Enter
// was pressed on; current is offered first.
int AskOnBar(const char *const *items, const char *const *help, int current, int fg, int bg);
int MenuBar(bool restoreBarRow, bool restoreHelpRow, const int16_t *helpRow, int barRow,
            const char *const *items, const char *const *helpTexts, int *current, int helpFg,
            int helpBg, int textFg, int textBg, int barFg, int barBg, int columnBefore);
