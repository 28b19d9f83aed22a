/*
 * Draws a fixed grid of ROWS by COLS cells, each a code page 437 byte with a PC colour attribute,
 * and turns it into one ANSI string for the caller's terminal. UTF-8 text is decoded one character
 * at a time and mapped to a byte. Put drops anything outside the grid, so Text, Fill, Frame and
 * Bar may run past the edges safely. Render clears the screen, leaves out trailing blank rows and
 * columns on black, and sends an attribute only when it changes.
 */
#include "vrmodem/board/board_canvas.h"

#include <cstring>

#include "platform/term/cp437.h"

namespace {

// Next character of UTF-8 text; a broken sequence gives '?'.
char32_t NextChar(std::string_view text, size_t &i)
{
    unsigned char c = static_cast<unsigned char>(text[i++]);
    // The lead byte gives the count of continuation bytes: 0xE2 means two follow.
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    // A continuation byte (0x80 to 0xBF) where a lead byte should be.
    if (c >= 0x80 && more == 0)
        return U'?';
    // Keeps only the payload bits of the lead byte: with two more bytes the mask is 0x3f >> 2,
    // that is 0x0f.
    char32_t u = more == 0 ? c : c & (0x3f >> more);
    for (; more > 0; more--) {
        if (i >= text.size() || (text[i] & 0xc0) != 0x80)
            return U'?';
        u = u << 6 | (static_cast<unsigned char>(text[i++]) & 0x3f);
    }
    return u;
}

uint8_t GlyphByte(char32_t glyph)
{
    if (glyph >= 0x20 && glyph < 0x7f)
        return static_cast<uint8_t>(glyph);
    int b = UnicodeToCp437(glyph);
    // A mapped value of 0x20 or below is drawn as '?'.
    return b > 0x20 ? static_cast<uint8_t>(b) : '?';
}

}

// Counts characters, not bytes, one cell each; a broken sequence counts as one cell.
int TextWidth(std::string_view utf8)
{
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        NextChar(utf8, i);
        width++;
    }
    return width;
}

std::string AnsiAttr(uint8_t attr)
{
    // PC colour order (blue first) against ANSI's (red first).
    static const char ansi[] = "04261537";
    // Bit 3 is bold, bits 0-2 the foreground, bits 4-6 the background: 0x1E gives
    // "\x1b[0;1;33;44m".
    std::string s = "\x1b[0;";
    if (attr & 8)
        s += "1;";
    s += '3';
    s += ansi[attr & 7];
    s += ";4";
    s += ansi[(attr >> 4) & 7];
    return s + "m";
}

std::string CursorTo(int row, int col)
{
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

BoardCanvas::BoardCanvas()
{
    std::memset(glyph_, ' ', sizeof glyph_);
    std::memset(attr_, Attr(GREY, BLACK), sizeof attr_);
}

void BoardCanvas::Put(int row, int col, char32_t glyph, uint8_t attr)
{
    if (row < 1 || row > ROWS || col < 1 || col > COLS)
        return;
    glyph_[row - 1][col - 1] = GlyphByte(glyph);
    attr_[row - 1][col - 1] = attr;
}

int BoardCanvas::Text(int row, int col, std::string_view utf8, uint8_t attr)
{
    for (size_t i = 0; i < utf8.size();)
        Put(row, col++, NextChar(utf8, i), attr);
    return col;
}

void BoardCanvas::Centre(int row, std::string_view utf8, uint8_t attr)
{
    // Any odd cell left over goes on the right; text wider than the row starts left of column 1
    // and is clipped.
    Text(row, 1 + (COLS - TextWidth(utf8)) / 2, utf8, attr);
}

void BoardCanvas::Fill(int row, int col, int rows, int cols, char32_t glyph, uint8_t attr)
{
    for (int r = row; r < row + rows; r++)
        for (int c = col; c < col + cols; c++)
            Put(r, c, glyph, attr);
}

void BoardCanvas::Frame(int row, int col, int rows, int cols, uint8_t attr,
                        std::string_view title, uint8_t titleAttr)
{
    int bottom = row + rows - 1, right = col + cols - 1;
    Fill(row, col + 1, 1, cols - 2, U'═', attr);
    Fill(bottom, col + 1, 1, cols - 2, U'═', attr);
    Fill(row + 1, col, rows - 2, 1, U'║', attr);
    Fill(row + 1, right, rows - 2, 1, U'║', attr);
    Put(row, col, U'╔', attr);
    Put(row, right, U'╗', attr);
    Put(bottom, col, U'╚', attr);
    Put(bottom, right, U'╝', attr);
    if (!title.empty()) {
        int width = TextWidth(title) + 2;
        // The title is padded with one space on each side and drawn over the top edge.
        int start = col + (cols - width) / 2;
        Put(row, start, U' ', titleAttr);
        Text(row, start + 1, title, titleAttr);
        Put(row, start + width - 1, U' ', titleAttr);
    }
}

void BoardCanvas::Bar(int row, std::string_view utf8, uint8_t attr)
{
    Fill(row, 1, 1, COLS, U' ', attr);
    Centre(row, utf8, attr);
}

std::string BoardCanvas::Render() const
{
    std::string out = "\x1b[0m\x1b[2J\x1b[H";
    // No attribute is in force yet, so the first cell always sends one.
    int current = -1;
    int lastRow = ROWS;
    auto blankRow = [&](int r) {
        for (int c = 0; c < COLS; c++)
            if (glyph_[r][c] != ' ' || (attr_[r][c] & 0x70) != 0)
                return false;
        return true;
    };
    // Row 1 is always sent, even when the whole canvas is blank.
    while (lastRow > 1 && blankRow(lastRow - 1))
        lastRow--;
    for (int r = 0; r < lastRow; r++) {
        // Trailing blanks on black need not be sent.
        int end = COLS;
        // Bits 4-6 are the background; a space on a coloured background must still be drawn.
        while (end > 0 && glyph_[r][end - 1] == ' ' && (attr_[r][end - 1] & 0x70) == 0)
            end--;
        for (int c = 0; c < end; c++) {
            if (attr_[r][c] != current) {
                current = attr_[r][c];
                out += AnsiAttr(static_cast<uint8_t>(current));
            }
            out += static_cast<char>(glyph_[r][c]);
        }
        if (r + 1 < lastRow) {
            // A line feed on a coloured background would paint the new line in some terminals.
            if (current != Attr(GREY, BLACK)) {
                current = Attr(GREY, BLACK);
                out += "\x1b[0m";
            }
            out += "\r\n";
        }
    }
    return out + "\x1b[0m";
}
