// Framed windows on a stack, whole-screen save and restore, and the small screen helpers every
// menu and box shares. Windows are drawn straight on the console, over whatever is there, and
// the covered cells are put back when they close. Screen coordinates are 1-based.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "screen/console.h"

// Code page 437 glyphs used by the frames and boxes.
enum : uint8_t {
    GlyphShade = 0xB1,       // ▒
    GlyphLightShade = 0xB0,  // ░
    GlyphLowerHalf = 0xDC,   // ▄
    GlyphUpperHalf = 0xDF,   // ▀
    GlyphBlock = 0xDB,       // █
    GlyphFrameTopLeft = 0xD5,
    GlyphFrameTopRight = 0xB8,
    GlyphFrameBottomLeft = 0xD4,
    GlyphFrameBottomRight = 0xBE,
    GlyphFrameHorizontal = 0xCD,
    GlyphFrameVertical = 0xB3,
};

constexpr int ScreenColumns = 80;
constexpr int WindowStackDepth = 6;

// Attribute byte from a 0-15 foreground (bit 7 blinks) and a 0-7 background, for the program's
// own menus, boxes and lines. A terminal without colours shows every background as reverse
// video, so there the menu background counts as black: menus read as normal text with only the
// highlight bar (and what shares its colour) in reverse.
uint8_t ColorAttr(int fg, int bg);

// Writes n cells (character, attribute pairs) at screen-absolute (x, y), clipped to the screen.
void PutCells(int x, int y, const uint8_t *cells, int n);
// Writes text in one attribute at screen-absolute (x, y), clipped to the screen.
void PutText(int x, int y, const char *text, uint8_t attr);
// Fills n cells with one character and attribute at screen-absolute (x, y).
void FillCells(int x, int y, int n, uint8_t ch, uint8_t attr);

// Pushes a window: saves what it covers (and its shadow), draws the frame with the title, and
// leaves the text window inside the frame, cleared, in tfg on tbg. Returns the new depth, or -1
// when the stack is full (nothing is drawn; the matching CloseWindow is still expected).
int OpenWindow(int left, int top, int right, int bottom, int textFg, int textBg, int frameFg,
               int frameBg, const char *title, int shadow);
// Pops the last window: puts the covered cells back and restores the text window, attribute
// and cursor that were current when it opened.
void CloseWindow();
int WindowDepth();

struct SavedScreen {
    std::vector<uint8_t> cells;
    TextInfo info{};
};

void SaveScreen(SavedScreen &saved);
// Puts the saved cells back, restores attribute, text window and cursor, releases the buffer.
void RestoreScreen(SavedScreen &saved);

// 0 when the stream is usable; otherwise tells the user, waits 2 seconds and ends the program.
int FileErrorAbort(FILE *stream, const char *fileWord);

// Decimal digits grouped by three with ","; the text lives in one static buffer per thread.
const char *FormatThousands(long long n);

bool FileExists(const char *path);
