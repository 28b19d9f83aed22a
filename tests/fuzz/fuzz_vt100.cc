// libFuzzer target: any byte stream into the VT-100 emulation's ReceiveChar.
#include "fuzz_console_stub.h"
#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!fuzz::Feed(EMULATION_VT100, data, size)) __builtin_trap();
    return 0;
}
