// Small drawing helpers of the dialer and the phone-book screen: text at screen-absolute,
// 1-based positions, written straight to the console.
#pragma once
#include <cstdint>

uint8_t DialerAttr(int fg, int bg);
void PutAt(int x, int y, const char *text, uint8_t attr);
void PutAtN(int x, int y, const char *text, int width, uint8_t attr);  // padded or cut to width
void FillAt(int x, int y, int n, uint8_t ch, uint8_t attr);
// The status row in the status colours.
void DialerStatus(const char *text);

// Code page 437 glyphs.
enum : uint8_t {
    CP_SHADE = 0xB1, CP_LOWER_HALF = 0xDC, CP_UPPER_HALF = 0xDF, CP_LEFT_HALF = 0xDD,
    CP_CHECK = 0xFB, CP_LIGHT_SHADE = 0xB0,
};
