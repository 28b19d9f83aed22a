// libFuzzer target: what a ZMODEM sender, or a noisy line, puts before the frame reader.
#include "zframe_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!zframe_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
