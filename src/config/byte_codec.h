// Little-endian integers and fixed string slots of the program's binary files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline int16_t GetI16(const uint8_t *p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline int32_t GetI32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

inline void PutI16(uint8_t *p, int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

inline void PutI32(uint8_t *p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Copies a whole slot, bytes behind the terminator included, so that a record written
// back is the record read. A slot without a terminator loses its last byte to one.
inline void GetSlot(char *dst, const uint8_t *src, size_t n)
{
    std::memcpy(dst, src, n);
    if (n > 0 && std::memchr(dst, 0, n) == nullptr)
        dst[n - 1] = 0;
}

inline void PutSlot(uint8_t *dst, const char *src, size_t n)
{
    std::memcpy(dst, src, n);
    if (n > 0 && std::memchr(dst, 0, n) == nullptr)
        dst[n - 1] = 0;
}

// Sets a slot to a string, cut to fit; the rest of the slot is cleared.
inline void SetSlot(char *dst, size_t n, const char *text)
{
    if (n == 0)
        return;
    size_t len = std::strlen(text);
    if (len > n - 1)
        len = n - 1;
    std::memcpy(dst, text, len);
    std::memset(dst + len, 0, n - len);
}

template <size_t N>
inline void SetSlot(char (&dst)[N], const char *text)
{
    SetSlot(dst, N, text);
}
