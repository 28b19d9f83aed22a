// libFuzzer target: dialing directories of every format the program reads, damaged or made up.
#include "phone_book_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!phone_book_fuzz::Feed(data, size)) __builtin_trap();
    return 0;
}
