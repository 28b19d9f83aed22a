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

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Options, AnUnknownOptionPrintsTheUsageAndEndsWithStatusTwo)
{
    // A long GNU-style option, a short one and a slash-style word must all be refused in the same
    // way.
    for (const char *word : {"--frobnicate", "-x", "/Q"}) {
        ScratchDir dir("vr-options-test-");
        // The shell sends stdout and stderr to files and stdin from /dev/null, then writes the
        // exit status to rc; system() returns 0 because echo succeeds whatever the program's
        // status.
        const std::string run = "cd '" + dir.Path() + "' && " + VrBinary() + " " + word +
                                " >out 2>err </dev/null; echo $? >rc";
        ASSERT_EQ(std::system(run.c_str()), 0);
        EXPECT_EQ(ReadText(dir.Path() + "/rc"), "2\n") << word;
        // The usage goes only to stderr; stdout stays empty.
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
    // The third argument sets TERM for the pane; dumb describes a terminal with no cursor
    // movement.
    TmuxSession tmux(VrBinary(), dir.Path(), "dumb");
    // Waiting for EXITED= with any status lets the check below report which status came.
    ASSERT_TRUE(tmux.WaitFor("EXITED=", 15000)) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("TERM=dumb: cannot move the cursor"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EXITED=1"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(dir.Path() + "/VR.CFG"));
}

// The lines of the pane that hold text, with their escape sequences.
std::string LineWith(const std::string &screen, const std::string &text)
{
    // An absent text gives an empty line, in which no escape sequence can be found.
    size_t at = screen.find(text);
    if (at == std::string::npos)
        return "";
    size_t start = screen.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    // On the pane's last line no newline follows the text; find then gives npos and substr takes
    // the rest of the screen.
    return screen.substr(start, screen.find('\n', at) - start);
}

TEST(Options, OnAMonochromeTerminalTheMenuBarStandsOut)
{
    ScratchDir dir("vr-options-test-");
    TmuxSession tmux(VrBinary(), dir.Path(), "vt100");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 15000)) << tmux.Screen();
    tmux.Keys("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
    const std::string screen = tmux.ScreenWithColours();
    // The bar is on the first item; the items beside and below it are plain.
    EXPECT_NE(LineWith(screen, "Phone book").find("\x1b[7m"), std::string::npos) << screen;
    for (const char *item : {"Clear screen", "Port setup", "Exit"})
        EXPECT_EQ(LineWith(screen, item).find("7m"), std::string::npos) << item << "\n" << screen;
    tmux.Keys("Escape");
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

}  // namespace
