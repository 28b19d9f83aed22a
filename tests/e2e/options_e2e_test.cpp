// What the real vr2os2 does with words and terminals it cannot work with: it says so and stops
// before it touches a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/scratch_dir.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Options, AnUnknownOptionPrintsTheUsageAndEndsWithStatusTwo)
{
    for (const char *word : {"--frobnicate", "-x", "/Q"}) {
        ScratchDir dir("vr-options-test-");
        const std::string run = "cd '" + dir.Path() + "' && " + VrBinary() + " " + word +
                                " >out 2>err </dev/null; echo $? >rc";
        ASSERT_EQ(std::system(run.c_str()), 0);
        EXPECT_EQ(ReadText(dir.Path() + "/rc"), "2\n") << word;
        EXPECT_EQ(ReadText(dir.Path() + "/out"), "") << word;
        const std::string err = ReadText(dir.Path() + "/err");
        EXPECT_NE(err.find(std::string("unknown option \"") + word + "\""), std::string::npos) << err;
        EXPECT_NE(err.find("usage: vr2os2"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir.Path() + "/VR.CFG")) << "stopped before touching a file";
    }
}

TEST(Options, ATerminalThatCannotPlaceTheCursorIsRefused)
{
    ScratchDir dir("vr-options-test-");
    TmuxSession tmux(VrBinary(), dir.Path(), "dumb");
    ASSERT_TRUE(tmux.WaitFor("EXITED=", 15000)) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("TERM=dumb: cannot move the cursor"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EXITED=1"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(dir.Path() + "/VR.CFG"));
}

}  // namespace
