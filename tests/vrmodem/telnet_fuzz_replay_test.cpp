// Replays the telnet fuzz corpus (tests/fuzz/corpus/telnet/) through the same driver the fuzz
// target uses, so every input it found keeps its invariants under the ordinary build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/telnet_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(TelnetFuzzReplay, EveryCorpusInputKeepsTheInvariants)
{
    fs::path dir = fs::path(VR_TEST_SOURCE_DIR) / "fuzz" / "corpus" / "telnet";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(telnet_fuzz::Feed(input.data(), input.size())) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10) << "the telnet corpus is missing";
}

}  // namespace
