// libFuzzer target: a VR.CFG written by another program, or damaged.
#include "config_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!config_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
