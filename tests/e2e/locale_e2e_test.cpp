// The real program under a locale without UTF-8 (LANG=C, TERM=vt100): what it writes to the
// terminal holds no byte above 127; boxes come from the terminal's line-drawing set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

TEST(Locale, WithoutUtf8TheProgramWritesNoUtf8Bytes)
{
    char tmpl[] = "/tmp/vrlocaleXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string raw = dir + "/raw";
    {
        TmuxSession tmux("LANG=C LC_ALL=C " + VrBinary(), dir, "vt100");
        ASSERT_TRUE(tmux.WaitFor("TERMINAL MODE", 15000)) << tmux.Screen();
        // Everything written from here on goes to the file as it is.
        tmux.CopyOutputTo(raw);
        tmux.Keys("'C-\\'");
        ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.WaitGone("Command Menu")) << tmux.Screen();
        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    }
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 100u) << "the menu was not captured";
    size_t high = 0;
    for (unsigned char c : bytes) high += c >= 0x80;
    EXPECT_EQ(high, 0u) << "bytes above 127 went to a terminal without UTF-8";
    // vt100's line drawing is G1 shifted in with SO.
    EXPECT_NE(bytes.find('\x0e'), std::string::npos) << "the menu's frame used line drawing";
    fs::remove_all(dir);
}

}  // namespace
