/*
 * Builds the MenuItem rows of the setup drop-downs: ordinary items with a label, widths, type,
 * callback and data, blank separators of type 'n', and the closing item that carries MenuEndLabel.
 */
#include "setup/setup_items.h"

#include <cctype>
#include <cstdio>
#include <cstring>

MenuItem SetupItem(const char *label, int labelCells, int shown, int maxLength, char type,
                   void (*callback)(void *), void *data, char hot)
{
    MenuItem item{};
    std::snprintf(item.label, sizeof item.label, "%s", label);
    item.labelCells = labelCells;
    item.valueCells = shown;
    item.maxLength = maxLength;
    for (int i = 0; item.label[i] != '\0'; i++) {
        // The hotkey is the first letter equal to `hot`, or the first capital when no `hot` is
        // given; hotkeyPos is 1-based and stays 0 when nothing matches. " Echo Keystrokes" has 'E'
        // at index 1, which gives 2.
        const bool match = hot ? item.label[i] == hot : std::isupper(static_cast<unsigned char>(item.label[i]));
        if (match) {
            item.hotkeyPos = i + 1;
            break;
        }
    }
    item.type = type;
    item.callback = callback;
    item.data = data;
    return item;
}

MenuItem SetupSeparator(int labelCells)
{
    MenuItem item{};
    item.labelCells = labelCells;
    item.type = 'n';
    return item;
}

MenuItem SetupEnd()
{
    MenuItem item{};
    std::snprintf(item.label, sizeof item.label, "%s", MenuEndLabel);
    item.type = 'n';
    return item;
}
