/*
 * Tests DecodeCrunched, which expands a crunched byte stream into PICTURE_BYTES of character and
 * attribute pairs, PICTURE_COLS cells per row. Control codes change the current attribute, place
 * runs of blanks or copies, or move to the next row; plain bytes are placed as characters. The
 * cases pin each code and show that cells not reached stay zero, that data past the buffer is
 * dropped, and that StartupPicture keeps inside its rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/startup_picture.h"

namespace {

// Each cell is two bytes: the character at the even index, its attribute at the next.
struct Decoded {
    uint8_t cells[PICTURE_BYTES];
    uint8_t ch(int row, int col) const { return cells[(row * PICTURE_COLS + col) * 2]; }
    uint8_t attr(int row, int col) const { return cells[(row * PICTURE_COLS + col) * 2 + 1]; }
};

Decoded Decode(const std::vector<uint8_t> &data)
{
    Decoded d;
    DecodeCrunched(data.data(), data.size(), d.cells);
    return d;
}

}

TEST(Crunched, CodesPlaceCellsAndChangeTheAttribute)
{
    struct Case {
        std::vector<uint8_t> data;
        int row, col;
        uint8_t ch, attr;
        const char *what;
    };
    // Each case places one character and checks its cell. For example, 25 2 places 3 blanks, so
    // 'Z' lands in column 3. 26 3 '*' places 4 stars in columns 0 to 3, so 'Z' lands in column 4.
    // 26 79 '-' fills all 80 cells of row 0, so 'n' starts row 1.
    const Case cases[] = {
        {{'A'}, 0, 0, 'A', 0x00, "plain character in attribute 0"},
        {{14, 'A'}, 0, 0, 'A', 0x0E, "foreground code"},
        {{14, 17, 'A'}, 0, 0, 'A', 0x1E, "background code keeps the foreground"},
        {{14, 17, 27, 'A'}, 0, 0, 'A', 0x9E, "blink toggles bit 7"},
        {{27, 27, 4, 'A'}, 0, 0, 'A', 0x04, "blink toggled twice is off"},
        {{17, 'x', 27, 2, 'y'}, 0, 1, 'y', 0x92, "foreground code keeps blink and background"},
        {{25, 2, 'Z'}, 0, 3, 'Z', 0x00, "25 n places n + 1 blanks"},
        {{26, 3, '*', 'Z'}, 0, 4, 'Z', 0x00, "26 n c places n + 1 copies"},
        {{26, 3, '*'}, 0, 3, '*', 0x00, "copies are of the character given"},
        {{25, 255, 'Z'}, 0, 0, 'Z', 0x00, "n = 255 places no blanks"},
        {{'a', 24, 'b'}, 1, 0, 'b', 0x00, "24 moves to the next row"},
        {{24, 'b'}, 0, 0, 'b', 0x00, "24 at the start of a row stays"},
        {{28, 29, 30, 31, 'q'}, 0, 0, 'q', 0x00, "28-31 are ignored"},
        {{26, 79, '-', 'n'}, 1, 0, 'n', 0x00, "a full row continues on the next"},
    };
    for (const Case &c : cases) {
        Decoded d = Decode(c.data);
        EXPECT_EQ(d.ch(c.row, c.col), c.ch) << c.what;
        EXPECT_EQ(d.attr(c.row, c.col), c.attr) << c.what;
    }
}

TEST(Crunched, UnreachedCellsAreBlackAndOverflowIsDropped)
{
    std::vector<uint8_t> data;
    // Each group sets attribute 15 and places 80 'X', one full row. Thirty rows go into a 20-row
    // buffer: the last cell, row 19 column 79, holds 'X' and the rest is dropped.
    for (int i = 0; i < 30; ++i)  // 30 rows of 80 into a 20-row buffer
        data.insert(data.end(), {15, 26, 79, 'X'});
    Decoded full = Decode(data);
    EXPECT_EQ(full.ch(19, 79), 'X');

    // d.cells starts uninitialised, so the zeros after one 'A' show that the decoder clears the
    // whole buffer.
    Decoded d = Decode({'A'});
    EXPECT_EQ(d.ch(0, 1), 0);
    EXPECT_EQ(d.attr(19, 79), 0);

    // Truncated run codes at the end place nothing and read nothing past the end.
    Decoded t = Decode({'A', 26, 5});
    EXPECT_EQ(t.ch(0, 1), 0);
}

TEST(Crunched, ShippedPictureFitsItsBufferRowForRow)
{
    Decoded d;
    DecodeCrunched(StartupPicture, StartupPictureSize, d.cells);
    // Every framed row ends in its right border at column 70, none spills over.
    for (int row = 1; row <= 11; ++row) {
        uint8_t right = d.ch(row, 69);
        EXPECT_TRUE(right == 0xBA || right == 0xBB || right == 0xBC) << "row " << row;
        EXPECT_EQ(d.ch(row, 70), 0) << "row " << row;
    }
}
