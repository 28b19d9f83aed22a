// libFuzzer target: any byte stream into the Quorix emulation (the ANSI engine on its own state)'s ReceiveChar.
#include "fuzz_console_stub.h"
#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!fuzz::Feed(EMULATION_QUORIX, data, size)) __builtin_trap();
    return 0;
}
