// libFuzzer target: network and user bytes, interleaved, through the modem's telnet client.
#include "telnet_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!telnet_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
