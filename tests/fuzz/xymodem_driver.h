// Feeds one fuzz input to the XMODEM/YMODEM block reader, read from a line that serves the input
// and then ends. Shared by the libFuzzer target and the corpus replay test in test_transfer.
//
// Input layout: byte 0 bit 0 asks for CRC checks (else the checksum), bits 1-2 pick how many
// bytes a read hands over, bit 3 starts past the first block. The rest is the line.
//
// What must hold: every read returns a block number, end of file or -1, and a block read is
// 128 or 1024 bytes long.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fuzz_line.h"
#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"

namespace xymodem_fuzz {

inline bool Feed(const uint8_t *data, size_t size)
{
    if (size == 0)
        return true;
    fuzz_line::Attached engine(data + 1, size - 1, fuzz_line::ChunkOf(data[0] >> 1));
    Xs.crcFlag = data[0] & 1;
    Xs.firstBlock = !(data[0] & 8);
    try {
        for (;;) {
            int r = ReadBlock(50);
            if (r == XMODEM_EOF || r == -1)
                continue;
            if (r < 0 || r > 255 || (Xs.rxBlockLen != 128 && Xs.rxBlockLen != 1024))
                return false;
        }
    } catch (const fuzz_line::LineEnded &) {
    }
    return true;
}

}  // namespace xymodem_fuzz
