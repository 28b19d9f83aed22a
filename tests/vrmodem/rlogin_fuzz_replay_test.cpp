// Replays the RLogin fuzz corpus (tests/fuzz/corpus/rlogin/) through the fuzz target's driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/rlogin_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(RloginFuzzReplay, EveryCorpusInputKeepsTheInvariants)
{
    // VR_TEST_SOURCE_DIR is set at build time, so the corpus is found in the source tree wherever
    // the test runs.
    fs::path dir = fs::path(VR_TEST_SOURCE_DIR) / "fuzz" / "corpus" / "rlogin";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input(std::istreambuf_iterator<char>(in), {});
        // Feed returns false when an input breaks one of the driver's checks; the path names that
        // input in the failure.
        EXPECT_TRUE(rlogin_fuzz::Feed(input.data(), input.size())) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 5) << "the RLogin corpus is missing";
}

}  // namespace
