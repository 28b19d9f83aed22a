/*
 * Draws one message box over a saved copy of the screen and puts the screen back on close. It also
 * provides a timed key wait and a status-row text writer. OpenMessageBox saves the screen only
 * while no box is open, so repeated opens draw over one another and the single CloseMessageBox
 * restores the screen from before the first. The box is left with the console's text window and
 * colours set to its inner area, ready for the caller's text.
 */
#include "screen/message_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "screen/console.h"
#include "screen/ui_config.h"
#include "screen/windows.h"

namespace {
SavedScreen boxScreen;
bool boxOpen = false;
}

void OpenMessageBox(const char *title, int lines, int width)
{
    if (!boxOpen) {
        SaveScreen(boxScreen);
        boxOpen = true;
    }
    lines = std::max(lines, 0);
    // Keeps the box, which starts at column 15 and is width + 2 cells wide, ending at or before
    // the last screen column.
    width = std::clamp(width, 1, ScreenColumns - 16);
    const int boxWidth = width + 2;
    SetTextWindow(15, 6, width + 16, std::min(lines + 11, ConsoleRows()));

    const uint8_t borderOnTerminal = ColorAttr(Config.MenuBorderFg, Config.TerminalBg);
    const uint8_t titleAttr = ColorAttr(Config.MenuSecondaryFg, Config.MenuHighlightBg);
    const uint8_t borderOnMenu = ColorAttr(Config.MenuBorderFg, Config.MenuBg);
    const uint8_t textAttr = ColorAttr(Config.MenuTextFg, Config.MenuBg);

    FillCells(15, 6, boxWidth, GlyphLowerHalf, borderOnTerminal);
    FillCells(15, 7, boxWidth, ' ', titleAttr);
    const char *text = title ? title : "";
    const int length = static_cast<int>(std::strlen(text));
    const int pad = std::max(0, width / 2 - length / 2);
    std::string head(std::min(pad, boxWidth), ' ');
    head += text;
    head.resize(std::min<size_t>(head.size(), boxWidth));
    PutText(15, 7, head.c_str(), titleAttr);
    FillCells(15, 8, boxWidth, GlyphUpperHalf, borderOnMenu);
    for (int i = 0; i < lines; i++)
        FillCells(15, 9 + i, boxWidth, ' ', textAttr);
    FillCells(15, 9 + lines, boxWidth, GlyphLowerHalf, borderOnMenu);

    // The inner window covers only the text rows 9 to lines + 8; with zero lines it still keeps
    // row 9.
    SetTextWindow(16, 9, width + 16, std::max(9, lines + 8));
    SetTextColor(Config.MenuTextFg);
    SetTextBackground(Config.MenuBg);
    GotoXY(1, 1);
}

void CloseMessageBox()
{
    if (!boxOpen)
        return;
    boxOpen = false;
    RestoreScreen(boxScreen);
}

int WaitKeyOrTimeout(int halfSeconds)
{
    if (halfSeconds <= 0)
        return 0;
    // Half-seconds become milliseconds, so 4 waits up to 2000 ms.
    return WaitKeyCodeFor(halfSeconds * 500);
}

void ShowStatusText(const char *text, int row)
{
    if (!text)
        return;
    PutText(1, row, text, ColorAttr(Config.StatusFg, Config.StatusBg));
}
