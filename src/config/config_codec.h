// Byte layout of "VR.CFG": the seven blocks written back to back, little-endian, unpadded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/config_record.h"

enum : size_t {
    CFG_SCREEN_INFO = 0,
    CFG_COLOR_SET = 11,
    CFG_SCREEN_LAYOUT = 177,
    CFG_PORT_SETTINGS = 191,
    CFG_GENERAL_SETTINGS = 369,
    CFG_MODEM_STRINGS = 1652,
    CFG_PROTOCOL_TABLE = 2774,   // also the length of a file holding blocks 1-6 only
    CFG_PROTOCOL_ROW = 329,
    CFG_FILE_SIZE = 9354,
};
static_assert(CFG_FILE_SIZE == CFG_PROTOCOL_TABLE + ProtocolRows * CFG_PROTOCOL_ROW);

// Writes the first `size` bytes of the record's file image (size at most CFG_FILE_SIZE).
void EncodeConfig(const ConfigRecord &cfg, uint8_t *out, size_t size = CFG_FILE_SIZE);

// Reads a file image of `size` bytes. Bytes the image lacks keep the record's values, as a
// short read leaves them; bytes past CFG_FILE_SIZE are ignored.
void DecodeConfig(ConfigRecord &cfg, const uint8_t *in, size_t size);

void EncodeProtocolEntry(const ProtocolEntry &row, uint8_t *out);
void DecodeProtocolEntry(ProtocolEntry &row, const uint8_t *in);
