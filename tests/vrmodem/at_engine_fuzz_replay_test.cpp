// Replays the command engine's fuzz corpus (tests/fuzz/corpus/at_engine/) through the driver the
// fuzz target uses, so the ordinary build checks every invariant on every input found so far.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/at_engine_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(AtEngineFuzzReplay, EveryCorpusInputKeepsTheInvariants) {
    fs::path dir = fs::path(VR_TEST_SOURCE_DIR) / "fuzz" / "corpus" / "at_engine";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(fuzz::FeedModem(input.data(), input.size())) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10) << "the corpus is missing";
}

// The wordiest line there is answers within the bound the fuzz driver holds every byte to, so
// the bound flags a runaway answer and never an honest one.
TEST(AtEngineFuzzReplay, TheWordiestLineStaysWithinTheBound) {
    std::string line = "AT";
    while (line.size() < AtEngine::MAX_LINE) line += "&V";
    AtEngine at;
    std::string out;
    std::vector<ModemAction> actions;
    for (char c : line) at.Feed(uint8_t(c), out, actions);
    out.clear();
    at.Feed('\r', out, actions);
    EXPECT_GT(out.size(), AtEngine::MAX_LINE / 2 * 150);
    EXPECT_LT(out.size(), fuzz::MAX_OUT_PER_BYTE);
}

}  // namespace
