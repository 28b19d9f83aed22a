// A line for the transfer engine's readers that serves one fuzz input and then ends: once the
// input is used up, the next read leaves the engine by throwing LineEnded, so no input ever
// costs a real time-out. Shared by the ZMODEM and XMODEM/YMODEM drivers.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transfer/line_io.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace fuzz_line {

struct LineEnded {};

class FuzzLine : public XferLine {
public:
    // chunk: the most bytes one read hands over (the way a driver splits what arrives).
    FuzzLine(const uint8_t *data, size_t size, size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
    long Read(uint8_t *buf, size_t n, int) override
    {
        if (pos_ >= size_)
            throw LineEnded{};
        size_t take = std::min({n, size_ - pos_, chunk_});
        std::memcpy(buf, data_ + pos_, take);
        pos_ += take;
        return static_cast<long>(take);
    }
    // The input arrives while the engine waits, never before it asks: a purge finds nothing
    // to drop.
    long Available() override { return 0; }
    bool Write(const uint8_t *, size_t) override { return true; }
    void Purge() override {}
    bool Carrier() override { return true; }
    void SendBreak(int) override {}

private:
    const uint8_t *data_;
    size_t size_;
    size_t chunk_;
    size_t pos_ = 0;
};

inline int NoKey() { return 0; }
inline const XferKeyboardOps NoKeyboard = {NoKey, NoKey};

// The engine reading from a FuzzLine for as long as it lives.
class Attached {
public:
    Attached(const uint8_t *data, size_t size, size_t chunk) : line_(data, size, chunk)
    {
        XferResetState();
        XferSetKeyboard(&NoKeyboard);
        XferAttachLine(&line_);
    }
    ~Attached()
    {
        XferAttachLine(nullptr);
        XferSetKeyboard(nullptr);
    }
    Attached(const Attached &) = delete;
    Attached &operator=(const Attached &) = delete;

private:
    FuzzLine line_;
};

// Byte sizes one read hands over, picked by two bits of the input's first byte.
inline size_t ChunkOf(uint8_t bits)
{
    static const size_t chunks[] = {65536, 1, 3, 17};
    return chunks[bits & 3];
}

}  // namespace fuzz_line
