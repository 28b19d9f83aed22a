/*
 * Draws the gallery's pictures into a BoardCanvas. Each picture is a function in the Pieces table.
 * GalleryPiece picks one by its index modulo the table size, lets it draw rows 1 to 22, and adds a
 * caption bar on row 23 and the key line on row 24. Stars, buildings and windows come from Dice
 * with a fixed seed per picture, so a piece looks the same each time it is shown.
 */
#include <cmath>
#include <cstdint>

#include "vrmodem/board/board_canvas.h"
#include "vrmodem/board/board_screens.h"

namespace {

constexpr int ART_ROWS = 22;  // the last two rows hold the caption and the keys

// The same picture on every call: a small generator of our own.
struct Dice {
    uint32_t state;
    // Linear congruential step. Bits from 16 up give a value in 0 to n-1, so n must be positive.
    int Roll(int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
    }
};

void Sunset(BoardCanvas &c)
{
    // Sky in bands from night blue to a glowing horizon, each band blended into the next.
    struct Band {
        int rows;
        uint8_t colour;
    };
    // Four bands of three rows fill rows 1 to 12, which puts the horizon at row 13.
    static const Band bands[] = {{3, BLUE}, {3, MAGENTA}, {3, RED}, {3, BROWN}};
    int row = 1;
    for (size_t b = 0; b < std::size(bands); b++) {
        for (int r = 0; r < bands[b].rows; r++, row++) {
            c.Fill(row, 1, 1, BoardCanvas::COLS, U' ', Attr(BLACK, bands[b].colour));
            // The last row of every band except the final one is redrawn as ▒ in the next band's
            // colour, which blends the two bands.
            if (r == bands[b].rows - 1 && b + 1 < std::size(bands))
                c.Fill(row, 1, 1, BoardCanvas::COLS, U'▒',
                       Attr(bands[b + 1].colour, bands[b].colour));
        }
    }
    const int horizon = row;  // first row of the sea
    Dice dice{7};
    // Stars fall on rows 1 and 2 only. Every third one, where i%3 is 0, is a white '*' and the
    // others are grey dots.
    for (int i = 0; i < 18; i++)
        c.Put(1 + dice.Roll(2), 1 + dice.Roll(BoardCanvas::COLS), i % 3 ? U'·' : U'*',
              Attr(i % 3 ? GREY : WHITE, BLUE));
    // The sun, half under the horizon.
    const double cx = 40, cy = horizon, radius = 6;
    for (int r = 1; r < horizon; r++)
        for (int col = 1; col <= BoardCanvas::COLS; col++) {
            // dx is halved because a text cell is about twice as tall as it is wide, so the sun
            // looks round. The 0.5 measures from the cell's centre. Row 12, column 40 gives d =
            // 0.5, a full block, while column 51 gives d ≈ 5.52, which falls between 5.4 and 6.2
            // and becomes rim ▓.
            double dx = (col - cx) / 2, dy = r - cy + 0.5;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < radius - 0.6)
                c.Put(r, col, U'█', Attr(YELLOW, BROWN));
            else if (d < radius + 0.2)
                c.Put(r, col, U'▓', Attr(YELLOW, r >= horizon - 3 ? BROWN : RED));
        }
    // The sea with the sun's reflection breaking up towards the shore.
    for (int r = horizon; r <= ART_ROWS; r++) {
        c.Fill(r, 1, 1, BoardCanvas::COLS, U' ', Attr(CYAN, BLUE));
        // The start column shifts with the row and the spacing varies from 9 to 12 columns, so the
        // waves do not line up in columns.
        for (int col = 1 + (r * 7) % 11; col <= BoardCanvas::COLS; col += 9 + (r % 4))
            c.Text(r, col, "≈~", Attr(LIGHT_CYAN, BLUE));
        // Short streaks, shorter and fewer towards the shore.
        int half = 10 - (r - horizon);
        if (half < 2)
            half = 2;
        for (int col = 40 - half; col <= 40 + half; col++)
            if ((col + r * 3) % 5 < 3)
                c.Put(r, col, r % 2 ? U'▀' : U'▄', Attr(YELLOW, BLUE));
    }
    // A little boat heading home.
    c.Text(horizon + 2, 14, "  █▄", Attr(WHITE, BLUE));
    c.Text(horizon + 3, 14, " ▐██▌", Attr(WHITE, BLUE));
    c.Text(horizon + 4, 14, "▀▀▀▀▀▀", Attr(BROWN, BLUE));
}

void Skyline(BoardCanvas &c)
{
    // Stars fall on rows 1 to 10.
    Dice dice{2024};
    for (int i = 0; i < 40; i++)
        c.Put(1 + dice.Roll(10), 1 + dice.Roll(BoardCanvas::COLS), i % 4 ? U'·' : U'*',
              Attr(i % 4 ? DARK_GREY : WHITE, BLACK));
    // The moon: a crescent of full and half blocks.
    static const char *const moon[] = {" ▄██▄", "███  ", "███  ", " ▀██▀"};
    for (int r = 0; r < 4; r++)
        c.Text(2 + r, 64, moon[r], Attr(YELLOW, BLACK));
    const int ground = 19;
    int col = 1;
    // Buildings are laid left to right until the column passes 79. Width is 5 to 10 and height 5
    // to 15, so the top is on rows 4 to 14, and Fill's width-1 leaves a one-column gap. Cells past
    // the edge are dropped by the canvas.
    while (col <= BoardCanvas::COLS) {
        int width = 5 + dice.Roll(6);
        int height = 5 + dice.Roll(11);
        uint8_t wall = dice.Roll(2) ? Attr(DARK_GREY, BLUE) : Attr(DARK_GREY, BLACK);
        int top = ground - height;
        c.Fill(top, col, height, width - 1, U'▓', wall);
        // One building in three, on average, gets a red mast above its roof.
        if (dice.Roll(3) == 0)
            c.Put(top - 1, col + width / 2 - 1, U'│', Attr(LIGHT_RED, BLACK));
        // Windows go on every second row and column. About two in three are lit yellow and the
        // others are black on black.
        for (int r = top + 1; r < ground; r += 2)
            for (int w = col + 1; w < col + width - 2; w += 2)
                c.Put(r, w, U'■', dice.Roll(3) ? Attr(YELLOW, BLACK) : Attr(BLACK, BLACK));
        col += width;
    }
    // The river mirrors the lights.
    for (int r = ground; r <= ART_ROWS; r++) {
        // The river fills rows 19 to 22 under the buildings.
        c.Fill(r, 1, 1, BoardCanvas::COLS, U'░', Attr(BLUE, BLACK));
        for (int i = 0; i < 12; i++)
            c.Put(r, 1 + dice.Roll(BoardCanvas::COLS), U'─', Attr(BROWN, BLACK));
    }
}

void Modem(BoardCanvas &c)
{
    c.Centre(2, "The faithful modem", Attr(LIGHT_CYAN, BLACK));
    // The case covers columns 14 to 65 and rows 6 to 14. Its shadow sits one row lower and two
    // columns to the right.
    const int top = 6, left = 14, width = 52;
    // Its case with a shadow.
    c.Fill(top + 1, left + 2, 9, width, U'▒', Attr(DARK_GREY, BLACK));
    c.Fill(top, left, 9, width, U' ', Attr(BLACK, GREY));
    c.Fill(top, left, 1, width, U'▄', Attr(WHITE, GREY));
    c.Text(top + 2, left + 4, "VANTOREL  NETWORK  MODEM", Attr(BLACK, GREY));
    c.Text(top + 2, left + 38, "38400 bps", Attr(RED, GREY));
    static const char *const lights[] = {"HS", "AA", "CD", "OH", "RD", "SD", "TR", "MR"};
    for (int i = 0; i < 8; i++) {
        int x = left + 4 + i * 6;
        // Lights 1 and 4, AA and RD, are dark. CD is green and the rest are red.
        bool on = i != 1 && i != 4;
        c.Put(top + 5, x + 1, U'■', on ? Attr(i == 2 ? LIGHT_GREEN : LIGHT_RED, GREY)
                                       : Attr(DARK_GREY, GREY));
        c.Text(top + 6, x, lights[i], Attr(BLACK, GREY));
    }
    c.Fill(top + 8, left, 1, width, U'▀', Attr(DARK_GREY, BLACK));
    // The phone line to the world.
    c.Text(top + 4, left + width + 2, "══╗", Attr(WHITE, BLACK));
    for (int r = top + 5; r < 19; r++)
        c.Put(r, left + width + 4, U'║', Attr(WHITE, BLACK));
    c.Text(19, left + width - 6, "░▒▓ internet ▓▒░", Attr(LIGHT_BLUE, BLACK));
    c.Text(19, 6, "ATDT 555-0100", Attr(LIGHT_GREEN, BLACK));
    c.Text(20, 6, "CONNECT 38400", Attr(LIGHT_GREEN, BLACK));
    c.Put(21, 6, U'█', Attr(LIGHT_GREEN, BLACK));
}

struct Piece {
    const char *title;
    void (*draw)(BoardCanvas &);
};

const Piece Pieces[] = {
    {"Sunset over the bay", Sunset},
    {"City lights", Skyline},
    {"The faithful modem", Modem},
};

}

int GalleryPieceCount()
{
    return static_cast<int>(std::size(Pieces));
}

std::string GalleryPiece(int index)
{
    // The index wraps modulo the piece count. The caption counts from 1.
    const Piece &piece = Pieces[index % GalleryPieceCount()];
    BoardCanvas canvas;
    piece.draw(canvas);
    std::string caption = "Piece " + std::to_string(index + 1) + " of " +
                          std::to_string(GalleryPieceCount()) + ": " + piece.title;
    canvas.Bar(23, caption, Attr(WHITE, BLUE));
    canvas.Centre(24, "N next · P previous · any other key: back to the menu",
                  Attr(GREY, BLACK));
    return canvas.Render();
}
