// libFuzzer target: what an XMODEM or YMODEM sender, or a noisy line, puts before the block
// reader.
#include "xymodem_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!xymodem_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
