// Replays the frame readers' fuzz corpora (tests/fuzz/corpus/zframe/ and xymodem/) through the
// fuzz targets' drivers.
#include <gtest/gtest.h>

#include "../fuzz/corpus_replay.h"
#include "../fuzz/xymodem_driver.h"
#include "../fuzz/zframe_driver.h"

namespace {

TEST(FrameFuzzReplay, ZmodemHeadersAndSubpackets)
{
    EXPECT_GT(fuzz_replay::Replay("zframe", zframe_fuzz::Feed), 5) << "the corpus is missing";
}

TEST(FrameFuzzReplay, XmodemAndYmodemBlocks)
{
    EXPECT_GT(fuzz_replay::Replay("xymodem", xymodem_fuzz::Feed), 5) << "the corpus is missing";
}

}  // namespace
