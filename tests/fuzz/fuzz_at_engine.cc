// libFuzzer target: any byte stream typed into the network modem's command engine.
#include "at_engine_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!fuzz::FeedModem(data, size)) __builtin_trap();
    return 0;
}
