// libFuzzer target: a VR.XLT written by another program, or damaged.
#include "translate_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!translate_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
