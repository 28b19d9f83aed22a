/*
 * Decodes a compact byte stream into an 80 x 20 grid of character and attribute pairs, and holds
 * the start-up picture written in that stream. DecodeCrunched reads each byte once. Low codes
 * change the current attribute or the position, and printable bytes are placed. A Cursor carries
 * the position and attribute from byte to byte and drops anything past the last cell.
 */
#include "session/startup_picture.h"

#include <cstring>

namespace {

enum : uint8_t {
    CR_FG_LAST = 15,      // 0-15: foreground
    CR_BG_FIRST = 16,     // 16-23: background
    CR_BG_LAST = 23,
    CR_NEXT_ROW = 24,
    CR_BLANKS = 25,       // 25 n: n + 1 blanks
    CR_REPEAT = 26,       // 26 n c: n + 1 copies of c
    CR_BLINK = 27,
    CR_PRINTABLE = 32,
};

// The write position counts cells, each two bytes of out, and attr is stamped on every character
// placed.
struct Cursor {
    uint8_t *out;
    int cell = 0;
    uint8_t attr = 0;

    void Place(uint8_t ch)
    {
        if (cell >= PICTURE_COLS * PICTURE_ROWS)
            return;
        out[cell * 2] = ch;
        out[cell * 2 + 1] = attr;
        ++cell;
    }
    // n = 255 places none: the count wraps round to zero.
    void PlaceRun(uint8_t n, uint8_t ch)
    {
        int count = (n + 1) & 0xFF;
        for (int i = 0; i < count; ++i)
            Place(ch);
    }
};

}

void DecodeCrunched(const uint8_t *data, size_t length, uint8_t out[PICTURE_BYTES])
{
    std::memset(out, 0, PICTURE_BYTES);
    Cursor at{out};
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (b <= CR_FG_LAST) {
            // Keeps the background and blink bits and swaps in the new foreground nibble.
            at.attr = static_cast<uint8_t>((at.attr & 0xF0) | b);
        } else if (b <= CR_BG_LAST) {
            // Keeps blink and foreground and turns codes 16-23 into background 0-7 in bits 4-6:
            // attr 0x8A with byte 19 gives 0x8A | 0x30 = 0xBA.
            at.attr = static_cast<uint8_t>((at.attr & 0x8F) | ((b - CR_BG_FIRST) << 4));
        } else if (b == CR_NEXT_ROW) {
            // Moves to the start of the next row unless the cursor is already at one: cell 85 goes
            // to 160, and cell 80 stays.
            if (at.cell % PICTURE_COLS != 0)
                at.cell += PICTURE_COLS - at.cell % PICTURE_COLS;
        } else if (b == CR_BLANKS) {
            // A run command cut off by the end of the data ends decoding.
            if (i + 1 >= length)
                break;
            at.PlaceRun(data[++i], ' ');
        } else if (b == CR_REPEAT) {
            if (i + 2 >= length)
                break;
            uint8_t n = data[++i];
            at.PlaceRun(n, data[++i]);
        } else if (b == CR_BLINK) {
            at.attr ^= 0x80;
        } else if (b >= CR_PRINTABLE) {
            at.Place(b);
        }
        // 28-31 are ignored.
    }
}

// Our picture: a framed board with the program's name, a modem line and a hint.
#define ROW 24
// Each macro stores one less than its count, so BLANKS(10) becomes 25, 9 and decodes to 10 blanks.
#define BLANKS(n) 25, (n) - 1
#define REPEAT(n, c) 26, (n) - 1, (c)
const uint8_t StartupPicture[] = {
    BLANKS(1), ROW,
    1, BLANKS(10), 9, 0xC9, REPEAT(58, 0xCD), 0xBB, ROW,
    BLANKS(10), 0xBA, BLANKS(58), 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(21), 15, 'V', ' ', 'A', ' ', 'N', ' ', 'T', ' ', 'O', ' ', 'R', ' ',
    'E', ' ', 'L', BLANKS(22), 9, 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(58), 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(13), 11, 'C', 'o', 'm', 'm', 'u', 'n', 'i', 'c', 'a', 't', 'i', 'o',
    'n', 's', ' ', 'T', 'e', 'r', 'm', 'i', 'n', 'a', 'l', ' ', ' ', '2', '.', '1', BLANKS(17),
    9, 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(58), 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(8), 3, REPEAT(10, 0xB0), REPEAT(10, 0xB1), REPEAT(10, 0xB2),
    REPEAT(10, 0xDB), BLANKS(10), 9, 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(58), 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(6), 14, 'M', 'o', 'd', 'e', 'm', 's', ',', ' ', 'b', 'o', 'a', 'r',
    'd', 's', ' ', 'a', 'n', 'd', ' ', 's', 'e', 'r', 'i', 'a', 'l', ' ', 'c', 'o', 'n', 's',
    'o', 'l', 'e', 's', ' ', 0xFA, ' ', 'Z', 'M', 'O', 'D', 'E', 'M', BLANKS(9), 9, 0xBA, ROW,
    BLANKS(10), 0xBA, BLANKS(58), 0xBA, ROW,
    BLANKS(10), 0xC8, REPEAT(58, 0xCD), 0xBC, ROW,
};
// The whole array's length, to pass to DecodeCrunched with StartupPicture.
const size_t StartupPictureSize = sizeof StartupPicture;
