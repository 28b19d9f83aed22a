// Feeds one fuzz input to the ZMODEM frame reader: headers, and the data subpackets that follow
// a header that carries them, read from a line that serves the input and then ends. Shared by
// the libFuzzer target and the corpus replay test in test_transfer.
//
// Input layout: byte 0 bit 0 asks for every control character escaped, bits 1-2 pick how many
// bytes a read hands over, bits 3-4 the subpacket limit (1024, 256, 32, 1). The rest is the
// line.
//
// What must hold: a header read returns a frame type (a byte) or one of the failure codes; a subpacket
// returns an end code with at most limit + 1 bytes (the buffer's size), or a failure code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_line.h"
#include "transfer/zframe.h"

namespace zframe_fuzz {

inline bool HeaderResultOk(int r)
{
    // Frame types past ZSTDERR are a newer sender's, passed on for the caller to ignore.
    return (r >= 0 && r <= 0xFF) || r == ZCARRIER || r == ZTIMEOUT || r == ZERROR;
}

inline bool CarriesData(int type)
{
    return type == ZDATA || type == ZFILE || type == ZSINIT || type == ZCOMMAND ||
           type == ZSTDERR;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    if (size == 0)
        return true;
    static const int limits[] = {1024, 256, 32, 1};
    const int limit = limits[(data[0] >> 3) & 3];
    fuzz_line::Attached engine(data + 1, size - 1, fuzz_line::ChunkOf(data[0] >> 1));
    Xs.escapeAll = data[0] & 1;
    Xs.rxTimeout = 20;
    // Exactly the room the reader may fill, so a byte past it is an ASan report.
    std::vector<uint8_t> buf(static_cast<size_t>(limit) + 1);
    try {
        for (;;) {
            uint8_t hdr[4];
            int type = ReceiveHeader(hdr);
            if (!HeaderResultOk(type))
                return false;
            if (!CarriesData(type))
                continue;
            for (;;) {
                int r = ReceiveSubpacket(buf.data(), limit);
                if (r >= GOTCRCE && r <= GOTCRCW) {
                    if (Xs.rxCount < 0 || Xs.rxCount > limit + 1)
                        return false;
                    if (r == GOTCRCG || r == GOTCRCQ)
                        continue;
                } else if (r != ZERROR && r != ZCAN && r != ZTIMEOUT && r != ZCARRIER) {
                    return false;
                }
                break;
            }
        }
    } catch (const fuzz_line::LineEnded &) {
    }
    return true;
}

}  // namespace zframe_fuzz
