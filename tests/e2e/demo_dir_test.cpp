// The tool that prepares the demo directory: it makes what is missing and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../support/scratch_dir.h"
#include "../support/tmux_session.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "dialer/phone_book.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = std::string(VR_BINARY_DIR) + "/make_demo_dir";

// Binary mode keeps the bytes exactly as stored; a file that cannot be opened reads as an empty
// string, so a missing file fails the comparisons instead of throwing.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string &path, const std::string &text)
{
    // The temporary stream truncates the file and closes at the end of the statement, so the text
    // is on disk before the tool runs.
    std::ofstream(path, std::ios::binary) << text;
}

// A run ended by a signal gives -1, which never matches the expected 0 or 1.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// number -> "address kind" of every entry of a number directory.
std::vector<std::vector<std::string>> DirectoryEntries(const std::string &text)
{
    std::vector<std::vector<std::string>> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Text after '#' is dropped; with no '#', find gives npos and the whole line is kept. For
        // example, "555-0100 demo board # guest" gives {"555-0100", "demo", "board"}, while blank
        // and comment-only lines give nothing.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (!fields.empty())
            entries.push_back(fields);
    }
    return entries;
}

}  // namespace

TEST(DemoDir, AFreshDirectoryGetsTheDemoConfigurationBookAndNumbers)
{
    ScratchDir scratch("vrdemodir");
    const std::string dir = scratch.Path() + "/new/demo";
    // Neither "new" nor "demo" exists yet, so the tool has to make the parent directories too; the
    // quotes keep the path one shell word.
    ASSERT_EQ(ExitStatus(std::system((Tool + " '" + dir + "' >/dev/null").c_str())), 0);

    ConfigRecord cfg{};
    std::string error;
    ASSERT_EQ(LoadConfigFile(cfg, dir + "/VR.CFG", error), 0) << error;
    // The exact byte size of VR.CFG is checked as well as the fields LoadConfigFile reads back
    // from it.
    EXPECT_EQ(fs::file_size(dir + "/VR.CFG"), 9354u);
    EXPECT_EQ(cfg.Port, 9);
    EXPECT_STREQ(cfg.PipeName, "\\PIPE\\VRMODEM");
    EXPECT_EQ(cfg.Speed, 38400);
    EXPECT_EQ(cfg.Emulation, 1) << "ANSI";
    EXPECT_EQ(cfg.DialerOnStartup, 1);
    EXPECT_STREQ(cfg.DownloadDir, "downloads");
    EXPECT_TRUE(fs::is_directory(dir + "/downloads"));

    // The book's file name comes from the configuration and is relative to the demo directory.
    const std::string image = ReadAll(dir + "/" + cfg.PhoneFile);
    // The size is checked first, so DecodeNativeBook is handed a whole image.
    ASSERT_EQ(image.size(), size_t(NATIVE_SIZE));
    auto book = std::make_unique<PhoneBook>();
    DecodeNativeBook(*book, reinterpret_cast<const uint8_t *>(image.data()));
    EXPECT_STREQ(book->Entries[0].Name, "Vantorel Demo Board");
    EXPECT_STREQ(book->Entries[0].Number, "555-0100");
    EXPECT_STREQ(book->Entries[0].Password, "demo") << "the board's guest password";

    // Every number of the book is in the modem's directory; the demo board's is the board.
    const auto entries = DirectoryEntries(ReadAll(dir + "/VRMODEM.DIR"));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (std::vector<std::string>{"555-0100", "demo", "board"}));
    int listed = 0;
    for (const PhoneEntry &e : book->Entries) {
        // Free slots are not expected in the directory.
        if (EntryIsFree(e))
            continue;
        ++listed;
        bool found = false;
        for (const auto &fields : entries) {
            // Every directory line must have exactly number, address and kind; the inner loop
            // checks all lines for each entry.
            ASSERT_EQ(fields.size(), 3u);
            found = found || fields[0] == e.Number;
        }
        EXPECT_TRUE(found) << e.Number << " (" << e.Name << ") is not in VRMODEM.DIR";
    }
    EXPECT_GE(listed, 3) << "the demo board and public telnet boards";
}

TEST(DemoDir, FilesTheUserHasAreNeverTouched)
{
    ScratchDir scratch("vrdemodir");
    const std::string dir = scratch.Path();
    // The user's own configuration under another spelling, and an edited number directory.
    WriteAll(dir + "/vr.cfg", "the user's configuration");
    WriteAll(dir + "/VRMODEM.DIR", "1 my.board.example:23 telnet\n");
    fs::create_directory(dir + "/downloads");
    WriteAll(dir + "/downloads/KEEP.TXT", "downloaded before");

    ASSERT_EQ(ExitStatus(std::system((Tool + " '" + dir + "' >/dev/null").c_str())), 0);
    EXPECT_EQ(ReadAll(dir + "/vr.cfg"), "the user's configuration");
    EXPECT_FALSE(fs::exists(dir + "/VR.CFG"));
    EXPECT_EQ(ReadAll(dir + "/VRMODEM.DIR"), "1 my.board.example:23 telnet\n");
    EXPECT_EQ(ReadAll(dir + "/downloads/KEEP.TXT"), "downloaded before");
    EXPECT_EQ(fs::file_size(dir + "/VRFON"), size_t(NATIVE_SIZE)) << "the missing book is made";

    // A second run changes nothing at all.
    const std::string book = ReadAll(dir + "/VRFON");
    // Six bytes at offset 100 are replaced without changing the size, so a rewrite of the book by
    // the second run would show at that spot.
    WriteAll(dir + "/VRFON", book.substr(0, 100) + "edited" + book.substr(106));
    ASSERT_EQ(ExitStatus(std::system((Tool + " '" + dir + "' >/dev/null").c_str())), 0);
    EXPECT_EQ(ReadAll(dir + "/VRFON").substr(100, 6), "edited");
}

TEST(DemoDir, AnUnusableDirectoryIsReported)
{
    ScratchDir scratch("vrdemodir");
    WriteAll(scratch.Path() + "/plain", "a file, not a directory");
    // Stderr is merged into the output and the exit status is appended, so one string carries both
    // the message and the status.
    const std::string out =
        TmuxSession::Output(Tool + " '" + scratch.Path() + "/plain' 2>&1; echo status=$?");
    EXPECT_NE(out.find("make_demo_dir: cannot make"), std::string::npos) << out;
    EXPECT_NE(out.find("status=1"), std::string::npos) << out;
    // The file is neither replaced by a directory nor written to.
    EXPECT_EQ(ReadAll(scratch.Path() + "/plain"), "a file, not a directory");
}
