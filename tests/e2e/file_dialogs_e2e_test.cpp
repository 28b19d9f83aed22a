// The file dialogs of the real vr2os2 in tmux, used as a Linux user uses them: the Send Batch
// dialog's path field, the directory tree and the drive chooser.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/far_end.h"
#include "../support/scratch_dir.h"
#include "../support/vr_program.h"

namespace fs = std::filesystem;

namespace {

// A screen row (1-based) as tmux shows it.
std::string ScreenRow(const TmuxSession &tmux, int row)
{
    std::istringstream lines(tmux.Screen());
    std::string line;
    for (int i = 0; i < row && std::getline(lines, line); ++i) {
    }
    return line;
}

// The Send Batch field: what follows its " >" prompt on row 14, up to the first blank.
std::string BatchField(const TmuxSession &tmux)
{
    const std::string row = ScreenRow(tmux, 14);
    const size_t prompt = row.find(" >");
    if (prompt == std::string::npos)
        return "?";
    std::string text;
    for (size_t i = prompt + 2; i < row.size() && row[i] != ' ' && static_cast<unsigned char>(row[i]) < 0x80; ++i)
        text += row[i];
    return text;
}

bool WaitField(const TmuxSession &tmux, const std::string &expected)
{
    for (int waited = 0; waited < 10000; waited += 50) {
        if (BatchField(tmux) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void StartOnLine(TmuxSession &tmux)
{
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 15000)) << tmux.Screen();
}

void Touch(const std::string &path, const std::string &text = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(FileDialogsInTmux, SendBatchFieldBehavesLikeALinuxPathField)
{
    ScratchDir scratch("vrdlg");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string dir = scratch.Path();
    fs::create_directories(dir + "/run");
    Touch(dir + "/src/alpha.txt");
    Touch(dir + "/src/alphabet.txt");
    Touch(dir + "/src/beta.bin");
    Touch(dir + "/home/notes.txt");
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("HOME=" + dir + "/home VR_COM2=" + remote.Path() + " " + VrBinary(), dir + "/run");
    StartOnLine(tmux);
    tmux.Keys("PPage");
    ASSERT_TRUE(tmux.WaitFor("Send Files")) << tmux.Screen();
    for (int i = 0; i < 7; ++i)   // the built-in Zmodem row
        tmux.Keys("Down");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Send Batch")) << tmux.Screen();
    ASSERT_TRUE(WaitField(tmux, dir + "/run/")) << tmux.Screen();

    // A name that is not there is said, and the field holds the folder again.
    tmux.Literal("nosuch.txt");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("File not found: nosuch.txt")) << tmux.Screen();
    EXPECT_TRUE(WaitField(tmux, dir + "/run/")) << "nothing of the old name stays\n" << tmux.Screen();

    // A name from / on replaces the folder; Tab completes as far as the names agree, a second
    // Tab lists them, and a single match is completed whole.
    tmux.Literal(dir + "/src/al");
    tmux.Keys("Tab");
    ASSERT_TRUE(WaitField(tmux, dir + "/src/alpha")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("alphabet.txt"), std::string::npos) << "one Tab lists nothing";
    tmux.Keys("Tab");
    ASSERT_TRUE(tmux.WaitFor("alphabet.txt")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("alpha.txt"), std::string::npos) << tmux.Screen();
    tmux.Literal(".");
    tmux.Keys("Tab");
    ASSERT_TRUE(WaitField(tmux, dir + "/src/alpha.txt")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("alpha   .txt")) << tmux.Screen();
    EXPECT_TRUE(WaitField(tmux, dir + "/src/")) << "the field shows the folder it holds\n" << tmux.Screen();

    // Ctrl-U empties the field; ~ is the home directory.
    tmux.Keys("C-u");
    ASSERT_TRUE(WaitField(tmux, "")) << tmux.Screen();
    tmux.Literal("~/no");
    tmux.Keys("Tab");
    ASSERT_TRUE(WaitField(tmux, dir + "/home/notes.txt")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("notes   .txt")) << tmux.Screen();
    EXPECT_TRUE(WaitField(tmux, dir + "/home/")) << tmux.Screen();

    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("Send Batch")) << tmux.Screen();
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

TEST(FileDialogsInTmux, DirectoryTreeStartsAtHomeOnTheWorkingDirectory)
{
    ScratchDir scratch("vrtree");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string home = fs::canonical(scratch.Path()).string() + "/home";
    // More folders before the working directory than the tree holds.
    for (int i = 0; i < 420; ++i)
        fs::create_directories(home + "/Archive/d" + std::to_string(1000 + i));
    fs::create_directories(home + "/.cache/x");
    const std::string here = home + "/projects/zeta";
    fs::create_directories(here);
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("HOME=" + home + " VR_COM2=" + remote.Path() + " " + VrBinary(), here);
    StartOnLine(tmux);

    tmux.Keys("M-F7");
    ASSERT_TRUE(tmux.WaitFor("INS=Create dir", 15000)) << tmux.Screen();
    // The line under the tree names the cursor's folder: the working directory.
    EXPECT_TRUE(tmux.WaitFor(" " + here + "/")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("zeta"), std::string::npos) << tmux.Screen();
    tmux.Keys("Home");
    EXPECT_TRUE(tmux.WaitFor(" " + home + "/ ")) << "the tree's root is home\n" << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("INS=Create dir")) << tmux.Screen();

    // The drive chooser: home first, then the root.
    tmux.Keys("M-F9");
    ASSERT_TRUE(tmux.WaitFor("Enter=Select drive")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    const size_t homeAt = screen.find("<" + home + ">");
    const size_t rootAt = screen.find("</>");
    ASSERT_NE(homeAt, std::string::npos) << screen;
    ASSERT_NE(rootAt, std::string::npos) << screen;
    EXPECT_LT(homeAt, rootAt) << screen;
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitGone("Enter=Select drive")) << tmux.Screen();

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}
