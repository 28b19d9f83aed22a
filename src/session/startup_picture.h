// The start-up picture: an 80 x 20 cell image kept in a compact "crunched" byte format.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int { PICTURE_COLS = 80, PICTURE_ROWS = 20, PICTURE_BYTES = PICTURE_COLS * PICTURE_ROWS * 2 };

// Decodes crunched data into out (character, attribute per cell). Cells the data does not
// reach stay black blanks (zero); data that would run past the last cell is dropped.
void DecodeCrunched(const uint8_t *data, size_t length, uint8_t out[PICTURE_BYTES]);

extern const uint8_t StartupPicture[];
extern const size_t StartupPictureSize;
