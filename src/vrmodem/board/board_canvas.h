// A screen of the board drawn into cells first and sent as CP437 ANSI afterwards, so every
// screen fits 80 x 24 by construction and colours change only where they must.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// PC text attributes: background in the high nibble, foreground (8-15 bright) in the low one.
enum BoardColour : uint8_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY,
    DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, PINK, YELLOW, WHITE,
};
constexpr uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((bg & 7) << 4 | (fg & 15)); }

class BoardCanvas {
public:
    static constexpr int ROWS = 24;
    static constexpr int COLS = 79;  // the 80th column would make some terminals wrap early

    BoardCanvas();
    // Puts one glyph (a Unicode character that CP437 has) at row, col (1-based); outside the
    // screen it is dropped.
    void Put(int row, int col, char32_t glyph, uint8_t attr);
    // UTF-8 text from row, col on; returns the column after it.
    int Text(int row, int col, std::string_view utf8, uint8_t attr);
    // Text centred on the row.
    void Centre(int row, std::string_view utf8, uint8_t attr);
    // Fills a rectangle with one glyph.
    void Fill(int row, int col, int rows, int cols, char32_t glyph, uint8_t attr);
    // A double-line frame around the rectangle, with an optional title in its top edge.
    void Frame(int row, int col, int rows, int cols, uint8_t attr, std::string_view title = {},
               uint8_t titleAttr = 0);
    // A full-width bar with centred text.
    void Bar(int row, std::string_view utf8, uint8_t attr);

    // The screen as bytes: clear, home, every row, colours reset at the end. The cursor is
    // left at the end of the last drawn row.
    std::string Render() const;

private:
    uint8_t glyph_[ROWS][COLS];
    uint8_t attr_[ROWS][COLS];
};

// Display width of UTF-8 text (one column per character).
int TextWidth(std::string_view utf8);

// The SGR sequence that selects a PC attribute.
std::string AnsiAttr(uint8_t attr);
// Cursor to row, col (1-based).
std::string CursorTo(int row, int col);
