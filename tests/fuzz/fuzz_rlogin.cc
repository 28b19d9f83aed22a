// libFuzzer target: what an RLogin or SSH host sends before and during a call.
#include "rlogin_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!rlogin_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
