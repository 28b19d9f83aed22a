// Replays the VR.CFG fuzz corpus (tests/fuzz/corpus/config/) through the fuzz target's driver.
#include <gtest/gtest.h>

#include "../fuzz/config_driver.h"
#include "../fuzz/corpus_replay.h"

namespace {

TEST(ConfigFuzzReplay, EveryCorpusFileLoadsInRangeAndKeepsTheFile)
{
    ConfigRecord saved = Config;
    EXPECT_GT(fuzz_replay::Replay("config", config_fuzz::Feed), 5) << "the corpus is missing";
    Config = saved;
}

}  // namespace
