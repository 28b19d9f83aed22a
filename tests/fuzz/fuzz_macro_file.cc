// libFuzzer target: a VR.MAC written by another version, or damaged.
#include "macro_file_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!macro_file_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
