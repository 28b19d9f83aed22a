// Replays the macro-file and translate-table fuzz corpora (tests/fuzz/corpus/macro_file/ and
// translate/) through the fuzz targets' drivers.
#include <gtest/gtest.h>

#include "../fuzz/corpus_replay.h"
#include "../fuzz/macro_file_driver.h"
#include "../fuzz/translate_driver.h"

namespace {

TEST(KeyFilesFuzzReplay, MacroFiles)
{
    ConfigRecord saved = Config;
    EXPECT_GT(fuzz_replay::Replay("macro_file", macro_file_fuzz::Feed), 5) << "the corpus is missing";
    ResetKeysState();
    Config = saved;
}

TEST(KeyFilesFuzzReplay, TranslateTables)
{
    ConfigRecord saved = Config;
    EXPECT_GT(fuzz_replay::Replay("translate", translate_fuzz::Feed), 5) << "the corpus is missing";
    ResetKeysState();
    Config = saved;
}

}  // namespace
