// Replays a fuzz corpus (tests/fuzz/corpus/<name>/) through its target's driver inside a test
// program, the driver compiled without libFuzzer; every input must keep the driver's checks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzz_replay {

// The number of inputs replayed.
template <class Feed>
int Replay(const char *name, Feed feed)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VR_TEST_SOURCE_DIR) / "fuzz" / "corpus" / name;
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    if (!fs::is_directory(dir))
        return 0;
    int files = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(feed(input.data(), input.size())) << entry.path();
        ++files;
    }
    return files;
}

}  // namespace fuzz_replay
