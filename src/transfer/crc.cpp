/*
 * Builds the CRC-16 and CRC-32 look-up tables at compile time, exports them as plain arrays for
 * the header's inline one-byte updates, and runs whole buffers through them. Crc16 takes one table
 * step per byte. Crc32 takes eight bytes per round through eight derived tables, then finishes the
 * tail with the same one-byte update. Passing a previous result back in continues a check across
 * calls.
 */
#include "transfer/crc.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte enters the top of a 16-bit register and is shifted MSB first; bits pushed above
        // bit 15 never come back down, and the cast on store drops them.
        unsigned c = i << 8;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr auto crc16Table = MakeCrc16Table();
constexpr auto crc32Table = MakeCrc32Table();
static_assert(crc16Table[1] == 0x1021);
static_assert(crc32Table[1] == 0x77073096u);

// Slicing by 8: table k gives the check of a byte followed by k zero bytes, so eight bytes
// are folded in with eight independent look-ups instead of eight dependent steps.
using Crc32Slices = std::array<std::array<uint32_t, 256>, 8>;
constexpr Crc32Slices MakeCrc32Slices()
{
    Crc32Slices t{};
    t[0] = crc32Table;
    for (int k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ crc32Table[t[k - 1][i] & 0xFF];
    return t;
}
constexpr Crc32Slices crc32Slices = MakeCrc32Slices();

// Assembled byte by byte as little endian, so the value does not depend on host byte order or
// alignment.
uint32_t Load32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}

// ROW gives 4 entries and ROW16 gives 16, so the sixteen ROW16 calls spell out all 256 entries
// from the constexpr table into a plain constant array.
const uint16_t Crc16Table[256] = {
#define ROW(i) crc16Table[i], crc16Table[i + 1], crc16Table[i + 2], crc16Table[i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0), ROW16(16), ROW16(32), ROW16(48), ROW16(64), ROW16(80), ROW16(96), ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW
#define ROW(i) crc32Table[i], crc32Table[i + 1], crc32Table[i + 2], crc32Table[i + 3]
};
// ROW was redefined just above to read crc32Table, so the same ROW16 list fills the 32-bit array.
const uint32_t Crc32Table[256] = {
    ROW16(0), ROW16(16), ROW16(32), ROW16(48), ROW16(64), ROW16(80), ROW16(96), ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW
#undef ROW16
};

uint16_t Crc16(const uint8_t *data, size_t n, uint16_t crc)
{
    for (size_t i = 0; i < n; ++i)
        crc = Crc16Update(crc, data[i]);
    return crc;
}

uint32_t Crc32(const uint8_t *data, size_t n, uint32_t crc)
{
    const auto &t = crc32Slices;
    for (; n >= 8; n -= 8, data += 8) {
        // The running check goes into the first four bytes only, low byte first as the reflected
        // CRC consumes them. The first byte (lo & 0xFF) still has seven bytes after it, so it goes
        // through t[7]; the last byte (hi >> 24) goes through t[0].
        uint32_t lo = Load32(data) ^ crc, hi = Load32(data + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // The 0 to 7 bytes left take the one-byte update; for n = 13 that is one 8-byte round, then 5
    // bytes here.
    for (size_t i = 0; i < n; ++i)
        crc = Crc32Update(crc, data[i]);
    return crc;
}
