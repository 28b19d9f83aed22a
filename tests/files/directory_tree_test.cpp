/*
 * Tests for the directory tree scan and the directory screen, run against folders made under a
 * scratch directory. The fixture points DirectoryTreeRoot at that directory and empties
 * DirectoryTree and TreeCache around each test, so every scan starts from the disk. Tree tests
 * call ScanTree and check order, drawn prefixes, the 399-entry cut and the cache. Screen tests run
 * DirectoryScreen on a thread, press keys once its key help shows, then check WorkingDir, the
 * filesystem and the tree. The Drives test checks which mount holds a path, using a temporary
 * HOME.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/directory_screen.h"
#include "files/directory_tree.h"
#include "platform/directory_ops.h"
#include "platform/file_search.h"
#include "services/working_dir.h"
#include "../session/keyboard_fixture.h"

namespace fs = std::filesystem;

namespace {

// Key values pushed through the fixture's console queue for the arrow, Ins and Del keys.
enum : int { KeyDown = 0x5000, KeyUp = 0x4800, KeyIns = 0x5200, KeyDel = 0x5300 };

// Kept at namespace scope so the root function set in SetUp can return it without a capture.
std::string ScratchRoot;

// Draws the whole tree as one string, each entry's TreePrefix plus its name per line, so one
// comparison checks both order and tree lines.
std::string TreeText()
{
    std::string text;
    for (size_t i = 0; i < DirectoryTree.size(); i++)
        text += TreePrefix(static_cast<int>(i)) + DirectoryTree[i].name + "\n";
    return text;
}

}  // namespace

class DirectoryTreeTest : public KeyboardSession {
protected:
    void SetUp() override
    {
        KeyboardSession::SetUp();
        root = dir + "/disk";
        fs::create_directory(root);
        ScratchRoot = root;
        // Whatever path is asked about, the tree root is the scratch folder, so the screen never
        // scans a real drive.
        DirectoryTreeRoot = [](const std::string &) { return ScratchRoot; };
        DirectoryTree.clear();
        // A non-zero TreeCache makes ScanTree reuse the tree already held
        // (TreeIsCutAt399EntriesAndCached relies on this), so zero forces a fresh scan.
        TreeCache = 0;
    }
    void TearDown() override
    {
        // Puts TreeRootOf back as the root function for tests run after this one.
        DirectoryTreeRoot = TreeRootOf;
        DirectoryTree.clear();
        TreeCache = 0;
        KeyboardSession::TearDown();
    }
    void Make(const std::string &relative) { fs::create_directories(root + "/" + relative); }
    // The directory screen on a thread; keys pressed once the tree is shown.
    void RunScreen(const std::vector<int> &keys)
    {
        EXPECT_TRUE(WhileShowing([] { DirectoryScreen(); }, "INS=Create dir", nullptr, keys));
    }
    std::string root;
};

TEST_F(DirectoryTreeTest, TreeHoldsPlainDirectoriesInDepthFirstOrder)
{
    Make("a/b/c");
    Make("a/d");
    Make("e");
    // Hidden directories are listed; the plain file and the directory symlink below must not be.
    Make(".hidden/inside");
    std::ofstream(root + "/a/file.txt") << "x";
    fs::create_directory_symlink(root + "/e", root + "/a/link-to-e");
    ScanTree(root);
    std::vector<std::string> paths;
    for (int i = 0; i < static_cast<int>(DirectoryTree.size()); i++)
        paths.push_back(EntryPath(i));
    // Sorted because only membership is checked here; order is checked through depths below.
    std::sort(paths.begin(), paths.end());
    const std::vector<std::string> expected = {root + "/", root + "/.hidden/", root + "/.hidden/inside/",
                                               root + "/a/", root + "/a/b/", root + "/a/b/c/",
                                               root + "/a/d/", root + "/e/"};
    EXPECT_EQ(paths, expected);
    // After a scan TreeCache holds the entry count, here the root plus seven directories.
    EXPECT_EQ(TreeCache, 8);
    // Every directory follows its parent directly or after its parent's other descendants.
    for (int i = 1; i < static_cast<int>(DirectoryTree.size()); i++) {
        const int parent = ParentEntry(i);
        ASSERT_GE(parent, 0);
        EXPECT_EQ(DirectoryTree[i].depth, DirectoryTree[parent].depth + 1);
    }
    // FindEntry matches with or without a trailing slash; EntryPath always gives one.
    EXPECT_EQ(FindEntry(root + "/a/b/c"), FindEntry(root + "/a/b/c/"));
    EXPECT_EQ(EntryPath(FindEntry(root + "/a/b/c")), root + "/a/b/c/");
    EXPECT_EQ(FindEntry(root + "/nothere"), -1);
}

TEST_F(DirectoryTreeTest, FoldersInNameOrderWithHiddenOnesLast)
{
    // Names mix case, a leading underscore and dots to pin the sort: case is ignored ("Alpha"
    // before "alpha2", "One" before "two") and dot names follow all others.
    for (const char *name : {"beta", ".cache", "Alpha", "gamma/two", "gamma/One", ".config", "alpha2", "_x"})
        Make(name);
    ScanTree(root);
    EXPECT_EQ(TreeText(), root + "\n"
                                 "\xC3 _x\n"
                                 "\xC3 Alpha\n"
                                 "\xC3 alpha2\n"
                                 "\xC3 beta\n"
                                 "\xC3 gamma\n"
                                 "\xB3  \xC3 One\n"
                                 "\xB3  \xC0 two\n"
                                 "\xC3 .cache\n"
                                 "\xC0 .config\n");
}

TEST_F(DirectoryTreeTest, PathToTheWorkingDirectoryIsKeptWhateverTheCut)
{
    // 450 siblings push the tree past its cut, so the zeta path would be dropped unless kept for
    // the working directory.
    for (int i = 0; i < 450; i++)
        Make("many/d" + std::to_string(1000 + i));
    Make("zeta/deep/here");
    Make("zeta/deep/other");
    const std::string here = root + "/zeta/deep/here";
    ScanTree(root, here);
    ASSERT_GE(FindEntry(here), 0) << "the working directory is in the tree";
    EXPECT_GE(FindEntry(root + "/zeta"), 0);
    EXPECT_GE(FindEntry(root + "/zeta/deep"), 0);
    EXPECT_EQ(FindEntry(root + "/zeta/deep/other"), -1) << "beyond the cut only the path is added";
    // Root, "many" and 397 of its children fill the 399; zeta, deep and here are added on top.
    EXPECT_EQ(DirectoryTree.size(), 399u + 3u);
    EXPECT_EQ(EntryPath(ParentEntry(FindEntry(here))), root + "/zeta/deep/");

    // The directory screen opens with its cursor there: Enter keeps the working directory.
    DirectoryTree.clear();
    // Cleared so the screen scans again with the working directory it is given.
    TreeCache = 0;
    SetWorkingDir(here.c_str());
    RunScreen({KeyEnter});
    EXPECT_STREQ(WorkingDir, here.c_str());
    // "here" sits right after "deep" in the tree, so one Up lands on its parent.
    RunScreen({KeyUp, KeyEnter});
    EXPECT_STREQ(WorkingDir, (root + "/zeta/deep").c_str()) << "the line above is the parent's";
}

TEST(Drives, HomeThenRootThenOtherFilesystemsAndTheDeepestHoldsAPath)
{
    struct Case { const char *path, *drive, *what; };
    const std::vector<std::string> drives = {"/home/u", "/", "/mnt/usb", "/home/u/mnt/card"};
    const Case cases[] = {
        {"/home/u", "/home/u", "the home directory itself"},
        {"/home/u/work/src", "/home/u", "below home"},
        {"/home/uu/x", "/", "a name that only starts like home"},
        {"/etc", "/", "elsewhere"},
        {"/mnt/usb/photos", "/mnt/usb", "another filesystem"},
        {"/home/u/mnt/card/dcim", "/home/u/mnt/card", "the deepest drive wins"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DriveHolding(c.path, drives), c.drive) << c.what;

    const char *old = std::getenv("HOME");
    const std::string keep = old ? old : "";
    // A fresh temporary HOME so Drives' first entry is known; compared in canonical form, the form
    // Drives returns.
    char tmpl[] = "/tmp/vrhomeXXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    const std::vector<std::string> found = Drives();
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], fs::canonical(home).string());
    EXPECT_EQ(found[1], "/");
    EXPECT_EQ(std::count(found.begin(), found.end(), "/"), 1) << "each once";
    // The ".." is resolved before the drive is picked, giving the home drive itself.
    EXPECT_EQ(TreeRootOf(home + "/sub/.."), fs::canonical(home).string());
    EXPECT_EQ(TreeRootOf("/usr"), DriveHolding("/usr", found));
    // Restores HOME, or removes it if it was unset before the test.
    old ? setenv("HOME", keep.c_str(), 1) : unsetenv("HOME");
    fs::remove_all(home);
}

TEST_F(DirectoryTreeTest, TreeLinesShowOpenLevelsAndLastChildren)
{
    Make("a/b");
    ScanTree(root);
    // One branch only: a is the last child of the root, b the last child of a.
    EXPECT_EQ(TreeText(), root + "\n\xC0 a\n   \xC0 b\n");
    // Entries are name and depth; c at depth 1 after b makes a a middle child, so b's prefix gains
    // a column for the root's still-open level.
    DirectoryTree = {{root, 0}, {"a", 1}, {"b", 2}, {"c", 1}};
    EXPECT_EQ(TreeText(), root + "\n\xC3 a\n\xB3  \xC0 b\n\xC0 c\n");
}

TEST_F(DirectoryTreeTest, TreeIsCutAt399EntriesAndCached)
{
    // 250 folders each with a sub make 502 directories with root and "many", well past the cut.
    for (int i = 0; i < 250; i++)
        Make("many/d" + std::to_string(i) + "/sub");
    ScanTree(root);
    EXPECT_EQ(DirectoryTree.size(), 399u);
    EXPECT_EQ(TreeCache, 399);
    Make("later");
    // TreeCache is still 399 here, so the new "later" folder is not scanned.
    ScanTree(root);
    EXPECT_EQ(FindEntry(root + "/later"), -1) << "the cached tree is used";
}

TEST_F(DirectoryTreeTest, EnterSetsTheWorkingDirectoryAndEscapeLeavesIt)
{
    Make("a/b");
    SetWorkingDir((root + "/a").c_str());
    // The cursor starts on the working directory a; Down moves to its child b.
    RunScreen({KeyDown, KeyEnter});
    EXPECT_STREQ(WorkingDir, (root + "/a/b").c_str());
    // From b, two Ups reach the root; Escape leaves without changing the working directory.
    RunScreen({KeyUp, KeyUp, KeyEscape});
    EXPECT_STREQ(WorkingDir, (root + "/a/b").c_str());
    RunScreen({KeyUp, KeyUp, KeyEnter});
    EXPECT_STREQ(WorkingDir, root.c_str());
}

TEST_F(DirectoryTreeTest, InsMakesNonameAsFirstChildAndEscapeUndoesIt)
{
    Make("a/z");
    SetWorkingDir((root + "/a").c_str());
    // The first Escape abandons the new name and removes the directory; the second leaves the
    // screen.
    RunScreen({KeyIns, KeyEscape, KeyEscape});
    EXPECT_FALSE(fs::exists(root + "/a/Noname"));
    EXPECT_EQ(FindEntry(root + "/a/Noname"), -1);

    // The name is edited in place.
    RunScreen({KeyIns, KeyDel, KeyDel, KeyDel, KeyDel, KeyDel, KeyDel, 'n', 'e', 'w', KeyEnter, KeyEscape});
    EXPECT_TRUE(fs::is_directory(root + "/a/new"));
    const int a = FindEntry(root + "/a");
    EXPECT_EQ(FindEntry(root + "/a/new"), a + 1) << "first child, before z";
    EXPECT_EQ(FindEntry(root + "/a/z"), a + 2);
}

TEST_F(DirectoryTreeTest, InsOfANameThatCannotBeMadeKeepsEditing)
{
    Make("a/Noname");
    SetWorkingDir(root.c_str());
    // Ins on a: the new "Noname" collides with the existing one; the editor stays until ESC.
    std::thread worker([] { DirectoryScreen(); });
    ASSERT_TRUE(WaitUntil([&] { return ScreenHas("INS=Create dir"); }));
    console.PushKey(KeyDown);
    console.PushKey(KeyIns);
    console.PushKey(KeyEnter);
    EXPECT_TRUE(WaitUntil([&] { return ScreenHas("ERROR MAKING DIRECTORY"); }));
    EXPECT_TRUE(ScreenHas(" Edit name for " + root + "/a/Noname/"));
    console.PushKey(KeyEscape);
    console.PushKey(KeyEscape);
    worker.join();
    // Root, a and the existing a/Noname: the failed create leaves no extra entry.
    EXPECT_EQ(DirectoryTree.size(), 3u) << TreeText();
}

TEST_F(DirectoryTreeTest, DelRemovesFilesThenTheDirectoryAfterConfirmation)
{
    Make("a/b");
    Make("keep");
    std::ofstream(root + "/a/b/one.txt") << "1";
    std::ofstream(root + "/keep/precious") << "2";
    fs::create_directory_symlink(root + "/keep", root + "/a/b/link-out");
    SetWorkingDir(root.c_str());
    // The index of b is the number of Downs from the root; the cache is reset so the screen scans
    // the tree itself.
    const int b = [&] { ScanTree(root); TreeCache = 0; return FindEntry(root + "/a/b"); }();
    std::vector<int> down(static_cast<size_t>(b), KeyDown);

    std::vector<int> keys = down;
    // Any answer but Y keeps the directory.
    keys.insert(keys.end(), {KeyDel, 'n', KeyEscape});
    RunScreen(keys);
    EXPECT_TRUE(fs::exists(root + "/a/b/one.txt")) << "anything but Y keeps it";

    // Reset so the second run scans again rather than using the tree from the first.
    TreeCache = 0;
    keys = down;
    keys.insert(keys.end(), {KeyDel, 'y', KeyEscape});
    RunScreen(keys);
    EXPECT_FALSE(fs::exists(root + "/a/b"));
    EXPECT_TRUE(fs::exists(root + "/keep/precious")) << "the link was not followed";
    EXPECT_EQ(FindEntry(root + "/a/b"), -1);
}

TEST_F(DirectoryTreeTest, DelThatCannotRemoveSaysSoAndKeepsTheEntry)
{
    // The hidden folder stays after a's plain files are removed, so removing a itself fails.
    Make("a/.hidden");
    std::ofstream(root + "/a/plain") << "1";
    SetWorkingDir(root.c_str());
    std::string box;
    std::thread worker([] { DirectoryScreen(); });
    ASSERT_TRUE(WaitUntil([&] { return ScreenHas("INS=Create dir"); }));
    console.PushKey(KeyDown);
    console.PushKey(KeyDel);
    // Upper-case Y confirms as lower case does.
    console.PushKey('Y');
    EXPECT_TRUE(WaitUntil([&] { return ScreenHas("Unable to delete a. Press any key..."); }));
    EXPECT_TRUE(ScreenHas("Cannot Delete"));
    console.PushKey(' ');
    console.PushKey(KeyEscape);
    worker.join();
    EXPECT_FALSE(fs::exists(root + "/a/plain")) << "its normal files are gone";
    EXPECT_TRUE(fs::exists(root + "/a/.hidden"));
    EXPECT_NE(FindEntry(root + "/a"), -1);
}

TEST_F(DirectoryTreeTest, DelOnASymlinkToADirectoryRemovesTheLinkOnly)
{
    Make("target");
    std::ofstream(root + "/target/file") << "1";
    // The tree was built while "a" was a directory; it is a link by the time Del comes.
    Make("a");
    SetWorkingDir(root.c_str());
    // Scanned while a is a real directory, then replaced by a link, so the entry found below
    // points at the link.
    ScanTree(root);
    fs::remove(root + "/a");
    fs::create_directory_symlink(root + "/target", root + "/a");
    const int a = FindEntry(root + "/a");
    std::vector<int> keys(static_cast<size_t>(a), KeyDown);
    keys.insert(keys.end(), {KeyDel, 'Y', KeyEscape});
    RunScreen(keys);
    // symlink_status looks at the link itself, so this checks the link is gone, not its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/a")));
    EXPECT_TRUE(fs::exists(root + "/target/file"));
}

TEST_F(DirectoryTreeTest, DelOnTheRootDoesNothing)
{
    SetWorkingDir(root.c_str());
    // The working directory is the root, so the cursor starts there and Del asks nothing.
    RunScreen({KeyDel, 'Y', KeyEscape});
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_FALSE(ScreenHas("Delete Directory?"));
}
