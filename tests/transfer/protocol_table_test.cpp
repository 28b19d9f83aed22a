// The protocol table: command expansion, registration of the rows, definition files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "harness.h"
#include "transfer/protocol_table.h"

namespace {

// Counts ExpandPause calls while the fixture has CountPause installed, so no test actually sleeps.
int Pauses = 0;
void CountPause(int ms)
{
    // Every pause ExpandCommand requests in these cases must be 1000 ms; any other value fails the
    // current test.
    EXPECT_EQ(ms, 1000);
    ++Pauses;
}

class ProtocolTable : public ::testing::Test {
protected:
    // Each test starts from an empty table, with port 1 at 2400 baud (the values %0 and %1 expand
    // to) and the temporary folder as the working directory, where program lookup starts.
    void SetUp() override
    {
        savedPause_ = ExpandPause;
        ExpandPause = CountPause;
        Pauses = 0;
        EmptyProtocolTable(Config);
        Config.Port = 1;
        Config.Speed = 2400;
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home_ = here;
        // The previous folder is saved first so TearDown can return there before dir_ removes the
        // temporary one.
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    }
    void TearDown() override
    {
        // Restores the real pause and empties the table, so later tests see no rows from this one.
        ExpandPause = savedPause_;
        EmptyProtocolTable(Config);
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    void Program(const std::string &path)
    {
        // A minimal executable shell script is enough for the lookup to find an executable file of
        // that name; these tests never run it.
        WriteFile(dir_ / path, "#!/bin/sh\n");
        chmod((dir_ / path).c_str(), 0755);
    }
    // A multiset, so a name registered twice shows up with a count of 2 instead of collapsing.
    std::multiset<std::string> Names()
    {
        std::multiset<std::string> names;
        for (const ProtocolEntry &row : Config.ProtocolTable)
            if (row.Name[0])
                names.insert(row.Name);
        return names;
    }
    // Returns the first row whose name matches exactly, or null if none does.
    const ProtocolEntry *Find(const char *name)
    {
        for (const ProtocolEntry &row : Config.ProtocolTable)
            if (std::strcmp(row.Name, name) == 0)
                return &row;
        return nullptr;
    }

    TempDir dir_;
    std::string home_;
    void (*savedPause_)(int) = nullptr;
};

TEST_F(ProtocolTable, ExpandCommandRows)
{
    struct Case {
        const char *tmpl, *file;
        FileTextKind kind;
        int result;
        const char *out;
        int pauses;
        const char *what;
    };
    // In these cases, %0 gives the port, %1 gives the speed and a pause, %2 gives the file text
    // (shell-quoted unless it is raw), and %3 gives the open port's handle.
    const Case cases[] = {
        {"puma P%0 S%1 R %2\\", "/dl/", FILE_TEXT_NAME, 0, "puma P1 S2400 R '/dl/'\\", 1, "the template's backslash follows the name"},
        {"x %%2", "f", FILE_TEXT_NAME, 0, "x %'f'", 0, "two percent signs keep the first"},
        {"x %2", "a%1b", FILE_TEXT_RAW, 0, "x a2400b", 1, "inserted text is scanned again"},
        {"x %2", "a%1b", FILE_TEXT_NAME, 0, "x 'a2400b'", 1, "also inside the quotes"},
        {"x %1 %1", "", FILE_TEXT_NAME, 0, "x 2400 2400", 2, "each %1 pauses"},
        {"x %2 y", "", FILE_TEXT_NAME, 0, "x  y", 0, "an empty value inserts nothing"},
        {"x %2%0", "", FILE_TEXT_NAME, 0, "x %0", 0, "scanning resumes one past the %"},
        {"100%x %", "f", FILE_TEXT_NAME, 0, "100%x %", 0, "other % stays"},
        {"x %3", "f", FILE_TEXT_NAME, 0, "x ", 0, "no open port: no handle"},
        {"s %2", "\"a b\" c ", FILE_TEXT_LIST, 0, "s 'a b' 'c'", 0, "a list is one word per name"},
        {"s %2", "it's", FILE_TEXT_NAME, 0, "s 'it'\\''s'", 0, "a quote inside a name"},
        {"s %2", "a%2", FILE_TEXT_NAME, -1, "", 0, "a name that expands itself is refused, not cut"},
    };
    for (const Case &c : cases) {
        Pauses = 0;
        // out starts as junk so each case proves that ExpandCommand replaces it, including
        // emptying it when it refuses.
        std::string out = "junk";
        EXPECT_EQ(ExpandCommand(c.tmpl, c.file, out, c.kind), c.result) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
        // Pauses are checked only for successful expansions; a refused one is judged by its result
        // and its emptied output.
        if (c.result == 0) {
            EXPECT_EQ(Pauses, c.pauses) << c.what;
        }
    }
}

TEST_F(ProtocolTable, LongExpansionIsRefused)
{
    std::string out;
    // ExpandedCommandMax - 4 name characters plus "x " and two quotes make exactly
    // ExpandedCommandMax; with a limit of 100, a 96-character name gives 100. One more character
    // is refused, not cut short.
    const std::string fits(ExpandedCommandMax - 4, 'n');     // "x " and two quotes
    EXPECT_EQ(ExpandCommand("x %2", fits.c_str(), out), 0);
    EXPECT_EQ(out.size(), ExpandedCommandMax);
    EXPECT_EQ(ExpandCommand("x %2", (fits + "n").c_str(), out), -1);
    EXPECT_EQ(out, "");
}

// The shell itself reads the expanded command: every hostile name arrives as one argument
// and nothing else runs.
TEST_F(ProtocolTable, HostileNamesReachTheShellAsOneWord)
{
    // Each name tries a different shell rule: command substitution, command separators, breaking
    // out of single quotes, word splitting, option-like and glob words, newlines, variables,
    // backslashes and double quotes.
    const char *names[] = {"$(touch pwned)", "`touch pwned`", "a; touch pwned", "x' ; touch pwned; '",
                           "a b", "-rf", "*", "semi\ncolon", "$HOME", "back\\slash", "\"dq\""};
    for (const char *name : names) {
        std::string command;
        // printf prints its one argument in brackets. A split into several words would change the
        // output, and an extra command would create pwned.
        ASSERT_EQ(ExpandCommand("printf '[%s]' %2", name, command), 0) << name;
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        EXPECT_EQ(std::string(buf, n), "[" + std::string(name) + "]") << command;
        // The working folder is dir_, set in SetUp, so any command that ran would leave pwned
        // there.
        EXPECT_FALSE(FileExists(dir_ / "pwned")) << command;
    }
}

TEST_F(ProtocolTable, FindsProgramsWhereTheyAreLooked)
{
    Program("here.exe");
    mkdir((dir_ / "protocol").c_str(), 0755);
    Program("protocol/puma.exe");
    // The lookup shown here checks the working folder, then its protocol subfolder, then PATH,
    // where sh resolves to an absolute path. A missing program and an empty name both give an
    // empty string.
    EXPECT_EQ(FindProtocolProgram("here.exe"), "./here.exe");
    EXPECT_EQ(FindProtocolProgram("puma.exe"), "./protocol/puma.exe");
    EXPECT_EQ(FindProtocolProgram("sh").substr(0, 1), "/");
    EXPECT_EQ(FindProtocolProgram("no-such-program-here"), "");
    EXPECT_EQ(FindProtocolProgram(""), "");
}

TEST_F(ProtocolTable, RegisteringTwiceAddsNothing)
{
    mkdir((dir_ / "protocol").c_str(), 0755);
    Program("protocol/puma.exe");
    Program("protocol/lynx.exe");
    Program("mine");
    // MINE.EXT gives, one per line, the name (its CR is dropped), program, hot key, prompt flag,
    // send and receive arguments, and auto-receive string. short.ext stops after the program, so
    // its send command is the program plus a space and its auto-receive string is empty.
    WriteFile(dir_ / "MINE.EXT", "Mine\r\nmine\nQ\n1\n-s %2\n-r %2\nGO!\n");
    WriteFile(dir_ / "short.ext", "Short one\nmine\n");
    RegisterProtocols();
    const auto first = Names();
    // A second registration must find every row already present and add no duplicate.
    RegisterProtocols();
    EXPECT_EQ(Names(), first);
    for (const std::string &name : first)
        EXPECT_EQ(first.count(name), 1u) << name;

    for (const char *name : {"Ascii", "Message", "Xmodem", "Xmodem CRC", "Xmodem-1k", "Ymodem batch",
                             "Ymodem-G batch", "Zmodem batch", "Puma", "Lynx", "Lynx Resume", "Mine",
                             "Short one"})
        EXPECT_NE(Find(name), nullptr) << name;
    // Built-in rows come first, with Ascii in row 0.
    EXPECT_STREQ(Config.ProtocolTable[0].Name, "Ascii");
    EXPECT_STREQ(Config.ProtocolTable[0].SendCommand1, "@ASCII %2");
    const ProtocolEntry *z = Find("Zmodem batch");
    EXPECT_STREQ(z->AutoReceive, "\x18" "B00");
    EXPECT_EQ(z->PromptFlag, 0);
    const ProtocolEntry *puma = Find("Puma");
    // A program found in ./protocol is stored with that relative path in front of the template's
    // own arguments.
    EXPECT_STREQ(puma->ReceiveCommand1, "./protocol/puma.exe P%0 S%1 R %2\\");
    EXPECT_STREQ(puma->AutoReceive, "\x16" "Puma" "\x16");
    std::string expanded;
    ASSERT_EQ(ExpandCommand(puma->ReceiveCommand1, "/dl/", expanded), 0);
    EXPECT_EQ(expanded, "./protocol/puma.exe P1 S2400 R '/dl/'\\");

    const ProtocolEntry *mine = Find("Mine");
    EXPECT_EQ(mine->HotKey, 'Q');
    EXPECT_EQ(mine->PromptFlag, 1);
    EXPECT_STREQ(mine->SendCommand1, "./mine -s %2");
    EXPECT_STREQ(mine->ReceiveCommand1, "./mine -r %2");
    EXPECT_STREQ(mine->AutoReceive, "GO!");
    const ProtocolEntry *shortOne = Find("Short one");
    EXPECT_STREQ(shortOne->SendCommand1, "./mine ");
    EXPECT_EQ(shortOne->AutoReceive[0], 0);

    // lrzsz is installed here: its rows hand the inherited line to the programs.
    const ProtocolEntry *lrzsz = Find("Zmodem rz/sz");
    ASSERT_NE(lrzsz, nullptr);
    EXPECT_NE(std::strstr(lrzsz->SendCommand1, "sz %2 <&%3 >&%3"), nullptr) << lrzsz->SendCommand1;
    EXPECT_NE(std::strstr(lrzsz->ReceiveCommand1, "cd %2 && "), nullptr) << lrzsz->ReceiveCommand1;
}

// Each letter of a built-in row selects that row from anywhere in the menus: no added row
// shows the same letter, whichever programs are found and whatever an older table holds.
TEST_F(ProtocolTable, AddedRowsTakeNoHotKeyOfABuiltInRow)
{
    mkdir((dir_ / "protocol").c_str(), 0755);
    // As many as the table's 20 rows hold beside the built-in ones.
    for (const char *program : {"sz", "rz", "sb", "rb", "sx", "rx", "kermit", "puma.exe", "lynx.exe"})
        Program(std::string("protocol/") + program);
    // A row an older version stored, with the letter of the built-in "Xmodem".
    ProtocolEntry &old = Config.ProtocolTable[0];
    // snprintf keeps these copies within the fixed Name and SendCommand1 fields.
    std::snprintf(old.Name, sizeof old.Name, "%s", "Old xmodem");
    std::snprintf(old.SendCommand1, sizeof old.SendCommand1, "%s", "sx %2");
    old.HotKey = 'x';
    RegisterProtocols();
    ASSERT_NE(Find("Xmodem rx/sx"), nullptr);
    ASSERT_NE(Find("CKermit"), nullptr);

    std::set<int> builtIn;
    for (size_t i = 0; i < ProtocolRows; ++i)
        if (IsBuiltInRow(Config.ProtocolTable[i])) {
            // insert(...).second is false for a repeat, so two built-in rows showing the same
            // letter fail here; toupper makes x and X count as one letter.
            EXPECT_TRUE(builtIn.insert(std::toupper(MenuHotKey(int(i)))).second) << Config.ProtocolTable[i].Name;
        }
    // There are eight built-in rows, and this set pins exactly which letters they reserve.
    EXPECT_EQ(builtIn, (std::set<int>{'A', 'M', 'X', 'C', '1', 'Y', 'G', 'Z'}));
    int added = 0;
    for (size_t i = 0; i < ProtocolRows; ++i) {
        const ProtocolEntry &row = Config.ProtocolTable[i];
        if (row.Name[0] == 0 || IsBuiltInRow(row))
            continue;
        ++added;
        // MenuHotKey gives the letter a row actually shows, which can differ from the stored
        // HotKey. The older row still stores 'x' but shows none.
        EXPECT_EQ(builtIn.count(std::toupper(MenuHotKey(int(i)))), 0u) << row.Name << " shows " << row.HotKey;
        if (std::strcmp(row.Name, "Old xmodem") != 0) {
            EXPECT_NE(MenuHotKey(int(i)), 0) << row.Name << " keeps a letter of its own";
        }
    }
    EXPECT_GE(added, 10);
    EXPECT_EQ(MenuHotKey(0), 0) << "the older row's X goes to the built-in Xmodem";
}

TEST_F(ProtocolTable, FullTableReplacesTheLastRow)
{
    for (size_t i = 0; i < ProtocolRows; ++i)
        std::snprintf(Config.ProtocolTable[i].Name, sizeof Config.ProtocolTable[i].Name, "Row %zu", i);
    // With no empty row, FirstFreeRow returns the last index (19 for the 20-row table), so a new
    // row replaces it. Once row 7 is emptied, it becomes the first free row.
    EXPECT_EQ(FirstFreeRow(), 19);
    Config.ProtocolTable[7].Name[0] = 0;
    EXPECT_EQ(FirstFreeRow(), 7);
    EXPECT_TRUE(ProtocolExists("Row 3"));
    // ProtocolExists compares whole names: "Row" is a prefix of every row's name yet matches none,
    // and the emptied row 7 no longer counts.
    EXPECT_FALSE(ProtocolExists("Row"));
    EXPECT_FALSE(ProtocolExists("Row 7"));
}

}  // namespace
