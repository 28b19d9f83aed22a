// The Send Batch path field's rules: a name from / or ~ on stands alone, Tab completes.
#include "transfer/batch_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/scratch_dir.h"

namespace fs = std::filesystem;

// HOME is fixed at /home/u for this test so every expected ~ expansion is known, and put back at
// the end; in each case the last "//" or "/~/" in the typed text starts the path afresh.
TEST(BatchPath, ANameFromSlashOrTildeReplacesTheFolder)
{
    const char *old = std::getenv("HOME");
    const std::string keep = old ? old : "";
    setenv("HOME", "/home/u", 1);
    struct Case { const char *typed, *resolved, *what; };
    const Case cases[] = {
        {"/srv/up/file.txt", "/srv/up/file.txt", "a plain path stays"},
        {"/srv/up//etc/hosts", "/etc/hosts", "a name from / on replaces the folder"},
        {"/srv/up/~/notes.txt", "/home/u/notes.txt", "a name from ~ on is in the home directory"},
        {"~", "/home/u/", "~ alone"},
        {"~/a", "/home/u/a", "a leading ~"},
        {"/srv//tmp//x", "/x", "the last one counts"},
        {"rel/a~b", "rel/a~b", "a ~ inside a name is a character"},
        {"", "", "empty"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveTypedPath(c.typed), c.resolved) << c.what;
    // HOME gets its earlier value back, or is unset if it had none, so later tests see the
    // environment as it was.
    old ? setenv("HOME", keep.c_str(), 1) : unsetenv("HOME");
}

TEST(BatchPath, TabCompletesAsFarAsTheNamesAgree)
{
    // The ScratchDir removes these files and the folder when the test ends, so nothing is left
    // under /tmp.
    ScratchDir scratch("vrtab");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string d = scratch.Path();
    // The ".alphidden" entry is offered only when the typed name itself starts with a dot: the
    // "al" case lists just the two alpha files.
    for (const char *name : {"alpha.txt", "alphabet.txt", "beta.bin", ".alphidden"})
        std::ofstream(d + "/" + name) << "x";
    fs::create_directory(d + "/betadir");
    struct Case { std::string typed, text; std::vector<std::string> choices; const char *what; };
    // In the last case d begins with "/", so "/x//" plus d without that slash puts "//" right
    // before d; the folder resets to d, and "betad" completes there.
    const Case cases[] = {
        {d + "/al", d + "/alpha", {"alpha.txt", "alphabet.txt"}, "the common part"},
        {d + "/alpha.", d + "/alpha.txt", {"alpha.txt"}, "a single file whole"},
        {d + "/betad", d + "/betadir/", {"betadir/"}, "a folder with its slash"},
        {d + "/be", d + "/beta", {"beta.bin", "betadir/"}, "files and folders together"},
        {d + "/.alph", d + "/.alphidden", {".alphidden"}, "hidden names when asked for"},
        {d + "/zz", d + "/zz", {}, "nothing matches"},
        {"/x//" + d.substr(1) + "/betad", d + "/betadir/", {"betadir/"}, "after the folder is replaced"},
    };
    for (const Case &c : cases) {
        const PathCompletion done = CompletePath(c.typed);
        EXPECT_EQ(done.text, c.text) << c.what;
        EXPECT_EQ(done.choices, c.choices) << c.what;
    }
}
