// Replays the fuzz corpora (tests/fuzz/corpus/<emulation>/) through the same driver the fuzz
// targets use, against the real console layer, and checks that every invariant still holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/fuzz_driver.h"
#include "emu_harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Replay(const char *name, int emulation) {
    ConsoleAttach(&emu_test::Screen());
    fs::path dir = fs::path(VR_TEST_SOURCE_DIR) / "fuzz" / "corpus" / name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::vector<uint8_t> input = ReadAll(entry.path());
        EXPECT_TRUE(fuzz::Feed(emulation, input.data(), input.size())) << entry.path();
        TermPaint();
        EXPECT_FALSE(TermIsDirty()) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10) << "the corpus of " << name << " is missing";
}

TEST(FuzzReplay, Tty) { Replay("tty", EMULATION_TTY); }
TEST(FuzzReplay, Ansi) { Replay("ansi", EMULATION_ANSI); }
TEST(FuzzReplay, Quorix) { Replay("quorix", EMULATION_QUORIX); }
TEST(FuzzReplay, Vt100) { Replay("vt100", EMULATION_VT100); }

}  // namespace
