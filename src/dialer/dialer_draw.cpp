/*
 * Writes text to the console at 1-based screen positions. PutAtN turns the text into character and
 * attribute cell pairs, padded with spaces to the width. It hands them to WriteCells with a
 * 0-based row and column, and PutAt and FillAt both go through it.
 */
#include "dialer/dialer_draw.h"

#include <cstring>
#include <vector>

#include "config/config_record.h"
#include "screen/console.h"
#include "screen/windows.h"

uint8_t DialerAttr(int fg, int bg)
{
    return ColorAttr(fg, bg);
}

void PutAtN(int x, int y, const char *text, int width, uint8_t attr)
{
    if (x < 1 || y < 1 || width <= 0)
        return;
    // Clipped at column 80: x 71 with width 20 writes 10 cells.
    if (x - 1 + width > 80)
        width = 80 - (x - 1);
    std::vector<uint8_t> cells(static_cast<size_t>(width) * 2);
    size_t len = std::strlen(text);
    for (int i = 0; i < width; ++i) {
        cells[static_cast<size_t>(i) * 2] = static_cast<size_t>(i) < len ? static_cast<uint8_t>(text[i]) : ' ';
        cells[static_cast<size_t>(i) * 2 + 1] = attr;
    }
    WriteCells(cells.data(), cells.size(), y - 1, x - 1);
}

void PutAt(int x, int y, const char *text, uint8_t attr)
{
    PutAtN(x, y, text, static_cast<int>(std::strlen(text)), attr);
}

void FillAt(int x, int y, int n, uint8_t ch, uint8_t attr)
{
    // A NUL-terminated run of n copies, so PutAtN's strlen sees all of them.
    std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1, static_cast<char>(ch));
    text.back() = '\0';
    PutAtN(x, y, text.data(), n, attr);
}

void DialerStatus(const char *text)
{
    PutAt(1, Config.StatusRow, text, DialerAttr(Config.StatusFg, Config.StatusBg));
}
