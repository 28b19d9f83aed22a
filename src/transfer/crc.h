// The two checks of the transfer protocols, table driven.
#pragma once
#include <cstddef>
#include <cstdint>

// CRC-16 of the XMODEM family: polynomial 0x1021, initial 0, MSB first, no final inversion.
extern const uint16_t Crc16Table[256];
inline uint16_t Crc16Update(uint16_t crc, uint8_t b)
{
    return static_cast<uint16_t>(Crc16Table[(crc >> 8) ^ b] ^ (crc << 8));
}
uint16_t Crc16(const uint8_t *data, size_t n, uint16_t crc = 0);

// CRC-32 of IEEE 802.3, reflected 0xEDB88320, initial all ones; the sender sends ~crc LSB
// first and the receiver expects the residue below after running the check bytes through.
extern const uint32_t Crc32Table[256];
constexpr uint32_t CRC32_RESIDUE = 0xDEBB20E3;
inline uint32_t Crc32Update(uint32_t crc, uint8_t b)
{
    return Crc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}
uint32_t Crc32(const uint8_t *data, size_t n, uint32_t crc = 0xFFFFFFFF);
