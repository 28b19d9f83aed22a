// Replays the phone-book fuzz corpus (tests/fuzz/corpus/phone_book/) through the fuzz target's
// driver: every format the program reads.
#include <gtest/gtest.h>

#include "../fuzz/corpus_replay.h"
#include "../fuzz/phone_book_driver.h"

namespace {

TEST(PhoneBookFuzzReplay, EveryCorpusBookLoadsSavesAndKeepsTheFile)
{
    ConfigRecord saved = Config;
    EXPECT_GT(fuzz_replay::Replay("phone_book", phone_book_fuzz::Feed), 9) << "the corpus is missing";
    Config = saved;
}

}  // namespace
