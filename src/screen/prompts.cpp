/*
 * Provides a boxed one-line text prompt and an interactive colour chooser, each drawn in a window
 * that is opened and then closed before returning. PromptLine edits a private copy of the buffer
 * through EditLine and writes it back only when the editor returns its accepting result; otherwise
 * it restores the saved original. PickColor redraws its swatches, markers and a sample in the
 * chosen colours after every key, and changes *fg and *bg in place.
 */
#include "screen/prompts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/ui_config.h"
#include "screen/windows.h"

namespace {

constexpr int PromptWidth = 65;

const char *const ForegroundNames[16] = {
    "Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Brown", "White", "Gray", "Light Blue",
    "Light Green", "Light Cyan", "Light Red", "Light Magenta", "Yellow", "Bright White"};
const char *const BackgroundNames[8] = {"on Black", "on Blue",    "on Green", "on Cyan",
                                        "on Red",   "on Magenta", "on Brown", "on White"};

}  // namespace

int PromptLine(char *buffer, size_t capacity, const char *title, int top)
{
    if (!buffer || capacity == 0)
        return -1;
    // A capacity of 20, for example, allows 19 characters; anything above 66 is limited to the
    // 65-cell field.
    const int maxLength = static_cast<int>(std::min<size_t>(PromptWidth, capacity - 1));
    // Terminating the last byte keeps the copies below from reading past capacity, even if the
    // caller's text was unterminated.
    buffer[capacity - 1] = '\0';
    std::string original(buffer);
    std::vector<char> work(PromptWidth + 2, '\0');
    // The work buffer starts zeroed and is longer than maxLength, so the copy stays terminated.
    std::strncpy(work.data(), buffer, maxLength);

    OpenWindow(5, top, 75, top + 4, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, title, 1);
    ConsolePuts("\n\r >");
    std::string field(PromptWidth, static_cast<char>(GlyphShade));
    ConsolePuts(field.c_str());
    // The carriage return moves back over the shaded field, so editing starts just after the
    // prompt marker.
    ConsolePuts("\r >");
    static const int exitScans[] = {0x1C, 0x01, KeyListEnd};
    static const int exitChars[] = {13, 27, KeyListEnd};
    const int key = EditLine(work.data(), maxLength, PromptWidth, nullptr, exitScans, exitChars,
                             static_cast<int>(std::strlen(work.data())));
    CloseWindow();
    // Any result other than 13028, including the Escape exit, puts back the text saved before
    // editing.
    if (key != 13028) {
        std::memcpy(buffer, original.c_str(), original.size() + 1);
        return -1;
    }
    std::memcpy(buffer, work.data(), std::strlen(work.data()) + 1);
    return 0;
}

void PickColor(int16_t *fg, int16_t *bg, int left, int top, int textFg, int textBg, int frameFg,
               int frameBg, const char *title)
{
    OpenWindow(left, top, left + 35, top + 10, textFg, textBg, frameFg, frameBg, title, 1);
    SetCursorShape(CURSOR_HIDDEN);
    ClearWindow();
    const int x0 = left + 1;   // screen column of window column 1
    const int y0 = top + 1;
    for (int c = 0; c < 16; c++)
        FillCells(x0 + 2 * c, y0, 2, GlyphBlock, ColorAttr(c, textBg));
    for (int c = 0; c < 8; c++)
        FillCells(x0 + 32, y0 + 1 + c, 1, GlyphBlock, ColorAttr(c, textBg));

    const uint8_t markerAttr = ColorAttr(textFg, textBg);
    for (;;) {
        *fg = static_cast<int16_t>(*fg & 0x0F);
        *bg = static_cast<int16_t>(*bg & 0x07);
        // Clears the marker row, then places a marker under the chosen foreground's two-cell
        // swatch.
        FillCells(x0, y0 + 1, 32, ' ', markerAttr);
        FillCells(x0 + 2 * *fg, y0 + 1, 1, 24, markerAttr);
        for (int c = 0; c < 8; c++)
            FillCells(x0 + 31, y0 + 1 + c, 1, c == *bg ? 26 : ' ', markerAttr);

        SetTextColor(*fg);
        SetTextBackground(*bg);
        GotoXY(3, 4);
        ConsolePuts("Use the arrow keys for color\n\r");
        GotoXY(3, 5);
        ConsolePuts("Press ENTER when finished   \n\r");
        GotoXY(3, 7);
        ConsolePrintf("Color : %-20s", ForegroundNames[*fg]);
        GotoXY(3, 8);
        ConsolePrintf("        %-20s", BackgroundNames[*bg]);

        const int key = WaitKeyCode();
        const int ch = key & 0xFF;
        const int scan = (key >> 8) & 0xFF;
        // Escape ends the chooser just as Enter does and keeps the colours already stepped to; it
        // does not restore the starting values.
        if (ch == 13 || ch == 27)
            break;
        // Only extended keys, whose low byte is zero, can change a colour; other keys are ignored.
        if (ch != 0)
            continue;
        // Each step wraps around its range; for example, (0 + 15) % 16 takes the foreground from 0
        // back to 15.
        if (scan == 0x4D)
            *fg = static_cast<int16_t>((*fg + 1) % 16);
        else if (scan == 0x4B)
            *fg = static_cast<int16_t>((*fg + 15) % 16);
        else if (scan == 0x50)
            *bg = static_cast<int16_t>((*bg + 1) % 8);
        else if (scan == 0x48)
            *bg = static_cast<int16_t>((*bg + 7) % 8);
    }
    CloseWindow();
    SetCursorShape(NormalCursorShape());
}
