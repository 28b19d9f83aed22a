/*
 * Draws the program's own menus and boxes straight on the console through SaveRect, RestoreRect
 * and the text-window calls. OpenWindow saves the covered rectangle, plus its shadow, onto a fixed
 * stack of WindowStackDepth entries, then draws the frame and leaves the text window inside it.
 * CloseWindow pops the stack in reverse order and restores both the cells and the text state.
 * SaveScreen and RestoreScreen do the same for the whole screen. Small formatting and file helpers
 * share the file.
 */
#include "screen/windows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/thread/sync.h"
#include "screen/ui_config.h"
#include "services/program_end.h"

uint8_t ColorAttr(int fg, int bg)
{
    // With fg 14 and bg 1 the result is 0x1E. Bits 0-3 and bit 7 of fg are kept, and bg goes into
    // bits 4-6.
    const int menuBg = Config.MenuBg & 0x07;
    // On a terminal without colours, the menu background turns into black only when the highlight
    // bar has a different colour, so the bar stays distinguishable.
    if (!ConsoleHasColours() && (bg & 0x07) == menuBg && (Config.MenuHighlightBg & 0x07) != menuBg)
        bg = 0;
    return static_cast<uint8_t>((fg & 0x8F) | ((bg & 0x07) << 4));
}

namespace {

struct SavedWindow {
    std::vector<uint8_t> cells;
    int left, top, right, bottom;   // the saved rectangle, screen-absolute
    TextInfo previous;              // text window, attribute and cursor before the window opened
};

SavedWindow windowStack[WindowStackDepth];
int windowDepth = 0;
// CloseWindow spends these before popping, because refused opens are always the newest ones and
// their closes arrive first.
int refusedOpens = 0;   // opens beyond the stack, so their closes pop nothing

int ScreenRowCount()
{
    // Never below 1, so the clamps in OpenWindow always have a valid range.
    return std::max(1, ConsoleRows());
}

}  // namespace

void PutCells(int x, int y, const uint8_t *cells, int n)
{
    if (y < 1 || y > ScreenRowCount() || n <= 0)
        return;
    if (x < 1) {
        // Cells left of the screen are skipped two bytes each. With x = -2 and n = 10, three cells
        // are dropped, n becomes 7 and x becomes 1.
        cells += 2 * (1 - x);
        n -= 1 - x;
        x = 1;
    }
    // Right clip. With x = 75, at most 6 cells fit.
    n = std::min(n, ScreenColumns - x + 1);
    if (n <= 0)
        return;
    RestoreRect(x, y, x + n - 1, y, cells);
}

void PutText(int x, int y, const char *text, uint8_t attr)
{
    // Longer text is cut at 80 characters. The cells array needs no terminator.
    int n = static_cast<int>(std::min<size_t>(std::strlen(text), ScreenColumns));
    uint8_t cells[2 * ScreenColumns];
    for (int i = 0; i < n; i++) {
        cells[2 * i] = static_cast<uint8_t>(text[i]);
        cells[2 * i + 1] = attr;
    }
    PutCells(x, y, cells, n);
}

void FillCells(int x, int y, int n, uint8_t ch, uint8_t attr)
{
    // Negative counts draw nothing.
    n = std::clamp(n, 0, ScreenColumns);
    uint8_t cells[2 * ScreenColumns];
    for (int i = 0; i < n; i++) {
        cells[2 * i] = ch;
        cells[2 * i + 1] = attr;
    }
    PutCells(x, y, cells, n);
}

int OpenWindow(int left, int top, int right, int bottom, int textFg, int textBg, int frameFg,
               int frameBg, const char *title, int shadow)
{
    if (windowDepth >= WindowStackDepth) {
        // Nothing is saved or drawn, but the count makes the matching CloseWindow a no-op rather
        // than popping an unrelated window.
        refusedOpens++;
        return -1;
    }
    const int rows = ScreenRowCount();
    const int s = shadow ? 1 : 0;
    SavedWindow &w = windowStack[windowDepth];
    GetTextInfo(w.previous);
    w.left = std::clamp(left, 1, ScreenColumns);
    w.top = std::clamp(top, 1, rows);
    // The saved area grows by two columns and one row for the shadow, then is clamped so it is
    // never empty or off screen.
    w.right = std::clamp(right + 2 * s, w.left, ScreenColumns);
    w.bottom = std::clamp(bottom + s, w.top, rows);
    w.cells.assign(static_cast<size_t>(w.right - w.left + 1) * (w.bottom - w.top + 1) * 2, 0);
    SaveRect(w.left, w.top, w.right, w.bottom, w.cells.data());
    windowDepth++;

    // The frame is drawn with screen-absolute coordinates, so the text window is opened to the
    // full screen first.
    SetTextWindow(1, 1, ScreenColumns, rows);
    const uint8_t frame = ColorAttr(frameFg, frameBg);
    // Width uses the unclamped arguments. Off-screen parts of the frame are clipped by PutText and
    // FillCells.
    const int width = right - left + 1;
    if (width >= 2) {
        std::string top_line(width, static_cast<char>(GlyphFrameHorizontal));
        std::string head = "\xD5\xCD\xCD\xCD\xCD ";
        head += title ? title : "";
        head += " \xCD";
        // The title head is cut to width - 1 so the top-right corner always fits.
        head.resize(std::min<size_t>(head.size(), width - 1));
        top_line.replace(0, head.size(), head);
        top_line[width - 1] = static_cast<char>(GlyphFrameTopRight);
        PutText(left, top, top_line.c_str(), frame);

        for (int y = top + 1; y <= bottom - 1; y++) {
            FillCells(left, y, 1, GlyphFrameVertical, frame);
            FillCells(right, y, 1, GlyphFrameVertical, frame);
        }
        std::string bottom_line(width, static_cast<char>(GlyphFrameHorizontal));
        bottom_line[0] = static_cast<char>(GlyphFrameBottomLeft);
        bottom_line[width - 1] = static_cast<char>(GlyphFrameBottomRight);
        PutText(left, bottom, bottom_line.c_str(), frame);
    }

    if (shadow) {
        // The shadow darkens what lies beside and below the window without hiding it.
        auto darken = [rows](int l, int t, int r, int b) {
            l = std::max(l, 1);
            t = std::max(t, 1);
            r = std::min(r, ScreenColumns);
            b = std::min(b, rows);
            if (l > r || t > b)
                return;
            std::vector<uint8_t> cells(static_cast<size_t>(r - l + 1) * (b - t + 1) * 2);
            SaveRect(l, t, r, b, cells.data());
            // Only odd bytes are attributes. An attribute of 7 becomes 8, and every other
            // attribute becomes 7.
            for (size_t i = 1; i < cells.size(); i += 2)
                cells[i] = cells[i] == 7 ? 8 : 7;
            RestoreRect(l, t, r, b, cells.data());
        };
        // The right shadow is two columns wide and starts one row below the top. The bottom strip
        // is shifted two columns right.
        darken(right + 1, top + 1, right + 2, bottom);
        darken(left + 2, bottom + 1, right + 2, bottom + 1);
    }

    // The text window excludes the frame, so with no frame drawn (width below 2) the interior
    // still starts one cell in.
    SetTextWindow(left + 1, top + 1, right - 1, bottom - 1);
    SetTextColor(textFg);
    SetTextBackground(textBg);
    ClearWindow();
    GotoXY(1, 1);
    return windowDepth;
}

void CloseWindow()
{
    // Refused opens are matched first, leaving the stack untouched.
    if (refusedOpens > 0) {
        refusedOpens--;
        return;
    }
    if (windowDepth == 0)
        return;
    SavedWindow &w = windowStack[--windowDepth];
    RestoreRect(w.left, w.top, w.right, w.bottom, w.cells.data());
    SetTextWindow(w.previous.winLeft, w.previous.winTop, w.previous.winRight,
                  w.previous.winBottom);
    SetTextAttr(w.previous.attribute);
    GotoXY(w.previous.curX, w.previous.curY);
    // Swapping with an empty vector releases the saved buffer's memory, not just its contents.
    std::vector<uint8_t>().swap(w.cells);
}

int WindowDepth()
{
    return windowDepth;
}

void SaveScreen(SavedScreen &saved)
{
    GetTextInfo(saved.info);
    const int rows = ScreenRowCount();
    // Two bytes per cell over the whole screen at its current row count.
    saved.cells.assign(static_cast<size_t>(ScreenColumns) * rows * 2, 0);
    SaveRect(1, 1, ScreenColumns, rows, saved.cells.data());
}

void RestoreScreen(SavedScreen &saved)
{
    // The attribute and text window are restored before the cells are written, and the cursor is
    // restored last.
    SetTextAttr(saved.info.attribute);
    SetTextWindow(saved.info.winLeft, saved.info.winTop, saved.info.winRight,
                  saved.info.winBottom);
    if (!saved.cells.empty()) {
        // The screen may have fewer rows now than when it was saved.
        size_t bytes = std::min(saved.cells.size(),
                                static_cast<size_t>(ScreenColumns) * ScreenRowCount() * 2);
        WriteCells(saved.cells.data(), bytes, 0, 0);
    }
    GotoXY(saved.info.curX, saved.info.curY);
    std::vector<uint8_t>().swap(saved.cells);
}

int FileErrorAbort(FILE *stream, const char *fileWord)
{
    // A null stream also aborts.
    if (stream && !std::ferror(stream))
        return 0;
    ConsolePrintf("Sorry: %s while using %s file\n\r", "ERROR", fileWord ? fileWord : "");
    ConsolePuts("Aborting...\n\r");
    SleepMs(2000);
    EndProgram();
}

const char *FormatThousands(long long n)
{
    static thread_local char text[32];
    char digits[24];
    // The magnitude is taken in unsigned arithmetic, so the most negative value is formatted
    // without overflow.
    unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                         : static_cast<unsigned long long>(n);
    int len = std::snprintf(digits, sizeof digits, "%llu", magnitude);
    char *out = text;
    if (n < 0)
        *out++ = '-';
    for (int i = 0; i < len; i++) {
        // A comma goes before each digit that starts a group of three from the right. Seven digits
        // give 1,234,567.
        if (i > 0 && (len - i) % 3 == 0)
            *out++ = ',';
        *out++ = digits[i];
    }
    *out = '\0';
    return text;
}

bool FileExists(const char *path)
{
    // A null or empty path counts as absent.
    return path && *path && access(path, F_OK) == 0;
}
