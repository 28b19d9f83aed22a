/*
 * Tests how the program hands the terminal to a shell: picking the shell from COMSPEC, SHELL or
 * /bin/sh; running commands with the console suspended and the directory kept; quoting names into
 * one word; starting editors; and the DOS command with its paged DIR listing. ShellTest replaces
 * ShellSay and ShellWaitKey with recorders that fill the shared globals said, suspendedWhenSaid
 * and keyWaits. A test can then check what the user was told, whether the console was handed over
 * at that moment, and how many key waits there were. Calls that block on a key or on a script run
 * on a thread, and the test drives them by pushing keys or creating files.
 */
#include "session/shell.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "dialer/dialer_book.h"
#include "dialer/phone_book.h"
#include "services/working_dir.h"
#include "session/session_commands.h"
#include "session/session_commands_dir.h"
#include "session_fixture.h"

namespace {

// Each text passed to ShellSay, in order. Cleared in every SetUp.
std::vector<std::string> said;
// Counts calls to ShellWaitKey. Each pause that waits for a key adds one.
int keyWaits = 0;
// The ShellSay lambda captures nothing, so it reaches the fixture's console through this pointer,
// which every SetUp sets.
MemoryConsole *console = nullptr;
// Runs in step with said: whether the console was suspended when each text was said.
std::vector<bool> suspendedWhenSaid;

class ShellTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so mem is attached and dir exists before the recorders and
        // WorkingDir are set.
        SessionTest::SetUp();
        said.clear();
        suspendedWhenSaid.clear();
        keyWaits = 0;
        console = &mem;
        ShellSay = [](const char *text) {
            said.push_back(text);
            suspendedWhenSaid.push_back(console->Suspended());
        };
        ShellWaitKey = [] { keyWaits++; };
        // Commands that run in the working directory land in the scratch directory unless a test
        // points WorkingDir elsewhere.
        std::snprintf(WorkingDir, sizeof WorkingDir, "%s", dir.c_str());
    }
};

// COMSPEC comes first, and an empty COMSPEC counts as unset. Then SHELL, then /bin/sh when neither
// is set.
TEST_F(ShellTest, ShellProgramComesFromComspecThenShell)
{
    {
        ScopedEnv comspec("COMSPEC", "/bin/dash");
        EXPECT_EQ(ShellProgram(), "/bin/dash");
    }
    {
        ScopedEnv comspec("COMSPEC", "");
        ScopedEnv shell("SHELL", "/bin/bash");
        EXPECT_EQ(ShellProgram(), "/bin/bash");
    }
    {
        ScopedEnv comspec("COMSPEC", nullptr);
        ScopedEnv shell("SHELL", nullptr);
        EXPECT_EQ(ShellProgram(), "/bin/sh");
    }
}

TEST_F(ShellTest, CommandRunsWithTheConsoleHandedOverAndTheDirectoryKept)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    int status = -5;
    // The -5 is overwritten with the command's exit code 3. The call still returns 0 because the
    // shell ran. The cd / happens in the child, so the test's own directory does not move.
    EXPECT_EQ(RunShellCommand("echo made > made.txt; cd /; exit 3", &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(Read(Path("made.txt")), "made\n");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir));
    EXPECT_FALSE(mem.Suspended()) << "the console is taken back";

    // The before text is said, the command runs, the after text is said, then one key wait. Both
    // texts are said while the console is still handed over.
    EXPECT_EQ(RunShellCommandAndPause("true", "before\n", "after"), 0);
    EXPECT_EQ(said, (std::vector<std::string>{"before\n", "after"}));
    EXPECT_EQ(suspendedWhenSaid, (std::vector<bool>{true, true}))
        << "both texts go to the handed-over terminal";
    EXPECT_EQ(keyWaits, 1);
}

// A shell that cannot start makes both calls return -1 and leaves the console taken back.
TEST_F(ShellTest, ShellThatCannotStart)
{
    ScopedEnv comspec("COMSPEC", "/no/such/shell");
    EXPECT_EQ(RunShellCommand("true"), -1);
    EXPECT_EQ(RunInteractiveShell(), -1);
    EXPECT_FALSE(mem.Suspended());
}

TEST_F(ShellTest, QuotedTextReachesTheCommandUnchanged)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    // The names hold quotes, substitutions, a semicolon, a backslash, a leading dash, a glob and
    // the empty string. printf %s writes its argument exactly, so out.txt equals the name only if
    // ShellQuote made it one literal word.
    const char *const names[] = {"plain.txt", "with space", "it's", "$(touch pwned)", "`touch pwned`",
                                 "a;touch pwned", "back\\slash", "\"double\"", "-n", "*", ""};
    for (const char *name : names) {
        const std::string command = "printf %s " + ShellQuote(name) + " > out.txt";
        ASSERT_EQ(RunShellCommand(command.c_str()), 0);
        EXPECT_EQ(Read(Path("out.txt")), name);
    }
    // No substitution in any name ran, or pwned would exist.
    EXPECT_FALSE(std::filesystem::exists(Path("pwned")));
}

TEST_F(ShellTest, EditorGetsTheFileNameAsOneWord)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    // The editor script writes its argument count and first argument, joined by a colon, to
    // "edited" beside itself. So "1:" plus the name means exactly one word arrived.
    Write(Path("editor.sh"), "#!/bin/sh\nprintf '%s:%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/edited\"\n", true);
    ScopedEnv visual("VISUAL", Path("editor.sh").c_str());
    // Both "E" and "dozaza" take the editor from VISUAL.
    std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", "E");
    const char *name = "it's $(touch pwned); x.txt";
    // The cursor is put at column 4, row 6 so the test can check that it comes back after editing.
    GotoXY(4, 6);
    const std::string before = Screen();
    EditFile(name);
    EXPECT_EQ(Read(Path("edited")), std::string("1:") + name);
    EXPECT_FALSE(std::filesystem::exists(Path("pwned")));
    EXPECT_EQ(Screen(), before) << "the screen comes back";
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 6);

    std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", "dozaza");
    EXPECT_EQ(EditorCommandLine("f"), Path("editor.sh") + " 'f'") << "the companion editor too";
    std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", "nano -R");
    EXPECT_EQ(EditorCommandLine("a b"), "nano -R 'a b'") << "any other editor as configured";
    {
        ScopedEnv noVisual("VISUAL", nullptr);
        ScopedEnv editor("EDITOR", "ed");
        std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", "e");
        EXPECT_EQ(EditorCommandLine("f"), "ed 'f'");
        ScopedEnv noEditor("EDITOR", nullptr);
        EXPECT_EQ(EditorCommandLine("f"), "vi 'f'");
        // A name starting with '-' gets "./" in front so the editor cannot read it as an option.
        // "/tmp/-x" starts with '/' and is passed unchanged.
        EXPECT_EQ(EditorCommandLine("-c:!touch pwned"), "vi './-c:!touch pwned'")
            << "a name is never taken for an option";
        EXPECT_EQ(EditorCommandLine("/tmp/-x"), "vi '/tmp/-x'");
    }
}

// Config.ScreenRows is 50. "E" runs the editor on a 25-row screen, while "DOZAZA" keeps 50 rows.
// Afterwards the tall screen, its contents and the cursor come back.
TEST_F(ShellTest, PlainEditorsGetTwentyFiveLinesAndTheCompanionKeepsTheTallScreen)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    // The editor says it runs, then waits until the test has looked at the screen.
    Write(Path("editor.sh"),
          "#!/bin/sh\ncd \"$(dirname \"$0\")\"\ntouch started\n"
          "while [ ! -f go ]; do sleep 0.02; done\nrm -f started go\n", true);
    ScopedEnv visual("VISUAL", Path("editor.sh").c_str());
    Config.ScreenRows = 50;
    struct Case { const char *editor; int rowsWhileEditing; };
    // Also shows that the companion editor is recognised in upper case.
    const Case cases[] = {{"E", 25}, {"DOZAZA", 50}};
    for (const Case &c : cases) {
        SetTextMode(TEXT_MODE_TALL);
        ASSERT_EQ(mem.Rows(), 50);
        SetTextWindow(1, 1, 80, 49);
        // Writing the 16 characters of "on a tall screen" from column 3 leaves the cursor at
        // column 19 on row 40. That is the position checked after editing.
        GotoXY(3, 40);
        ConsolePuts("on a tall screen");
        const std::string before = Screen();
        std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", c.editor);
        std::thread edit([] { EditFile("notes.txt"); });
        // Polls for up to 2000 × 5 ms, about 10 s, for the editor script to start.
        for (int i = 0; i < 2000 && !std::filesystem::exists(Path("started")); i++)
            SleepMs(5);
        EXPECT_TRUE(std::filesystem::exists(Path("started"))) << c.editor;
        EXPECT_EQ(mem.Rows(), c.rowsWhileEditing) << c.editor;
        // Creating "go" lets the editor script finish, so EditFile returns and the thread can be
        // joined.
        Write(Path("go"), "");
        edit.join();
        EXPECT_EQ(mem.Rows(), 50) << c.editor;
        EXPECT_EQ(Screen(), before) << c.editor;
        EXPECT_EQ(WhereX(), 19) << c.editor;
        EXPECT_EQ(WhereY(), 40) << c.editor;
    }
    // Puts the 25-row mode back on the shared console.
    Config.ScreenRows = 25;
    SetTextMode(TEXT_MODE_25);
}

// The editor cannot be found, so a "Shell Error" box is drawn on rows 6 to 14 and waits for a key.
// That is why EditFile runs on a thread. After the key, the screen is restored.
TEST_F(ShellTest, EditorThatCannotRunShowsTheShellError)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    ScopedEnv visual("VISUAL", "/no/such/editor");
    std::snprintf(Config.EditorCommand, sizeof Config.EditorCommand, "%s", "E");
    const std::string before = Screen();
    std::thread edit([] { EditFile("x.txt"); });
    // WaitForScreen polls for up to about 10 s until the box title appears on row 6.
    EXPECT_TRUE(WaitForScreen([&] { return Row(6).find(" Shell Error ") != std::string::npos; }));
    EXPECT_NE(Row(7).find("An error has occured while shelling to DOS!"), std::string::npos);
    EXPECT_NE(Row(14).find("Press any key..."), std::string::npos);
    mem.PushKey('x');
    edit.join();
    EXPECT_EQ(Screen(), before);
}

// "DOS:" followed by a command runs that command in WorkingDir. The command is echoed with a
// leading '>', then the return prompt waits for one key. The process's own directory is unchanged
// afterwards.
TEST_F(ShellTest, DosWithACommandRunsItInTheWorkingDirectory)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    std::filesystem::create_directory(Path("work"));
    std::snprintf(WorkingDir, sizeof WorkingDir, "%s", Path("work").c_str());
    const std::string before = Screen();
    RunDosCommand("DOS:echo here > made.txt");
    EXPECT_TRUE(std::filesystem::exists(Path("work/made.txt")));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir)) << "back where it was";
    EXPECT_EQ(said, (std::vector<std::string>{">echo here > made.txt\n",
                                              "\nPress any key to return to Vantorel..."}));
    EXPECT_EQ(keyWaits, 1);
    EXPECT_EQ(Screen(), before);
}

// The entry is marked modified, so the book must be saved before the shell runs. The shell's grep
// from work/ finds it in ../VRFON and then deletes the file.
TEST_F(ShellTest, DosSavesThePhoneBookBeforeAndLoadsItAfter)
{
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    std::filesystem::create_directory(Path("work"));
    std::snprintf(WorkingDir, sizeof WorkingDir, "%s", Path("work").c_str());
    std::snprintf(Config.PhoneFile, sizeof Config.PhoneFile, "%s", "VRFON");
    ASSERT_EQ(OpenPhoneBook(), 0);
    const int added = AddEntry("Saved before the shell", "555-0100");
    ASSERT_GE(added, 0);
    BookEntry(added).Modified = 1;
    // The shell sees the saved entry, then takes the file away: the book comes back as a new one.
    RunDosCommand("DOS:grep -c 'Saved before the shell' ../VRFON > seen.txt; rm ../VRFON");
    EXPECT_EQ(Read(Path("work/seen.txt")), "1\n");
    EXPECT_TRUE(std::filesystem::exists(Path("VRFON"))) << "loaded again, created anew";
    // After the shell the book is loaded again. With the file gone it starts as a new book, so the
    // entry is no longer there.
    EXPECT_STRNE(BookEntry(added).Name, "Saved before the shell");
}

// shell.sh writes its directory only when it gets no arguments. This shows that a bare "DOS"
// starts the shell with no arguments in WorkingDir.
TEST_F(ShellTest, DosAloneStartsTheShellAndLogsIt)
{
    Write(Path("shell.sh"), "#!/bin/sh\n[ $# -eq 0 ] && pwd > \"$(dirname \"$0\")/ran\"\n", true);
    ScopedEnv comspec("COMSPEC", Path("shell.sh").c_str());
    std::filesystem::create_directory(Path("work"));
    std::snprintf(WorkingDir, sizeof WorkingDir, "%s", Path("work").c_str());
    ASSERT_TRUE(LogOpen(Path("use.log").c_str(), "w"));
    RunDosCommand("DOS");
    LogClose();
    EXPECT_EQ(Read(Path("ran")), Path("work") + "\n") << "without arguments, in the working dir";
    EXPECT_NE(Read(Path("use.log")).find(" | Drop to OS/2 executed\n"), std::string::npos);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "\nType exit then press <ENTER> to return to Vantorel\n");
    // No key wait here: the user leaves the interactive shell by typing exit.
    EXPECT_EQ(keyWaits, 0);
}

// Thirty files of 1000 to 1029 bytes plus one subdirectory. The total is 30 × 1000 + (0 + 1 + … +
// 29) = 30,435 bytes. With /P the first page shows file100 to file119 on rows 4 to 23 and stops
// with a prompt on row 24.
TEST_F(ShellTest, DosDirPagesTheWorkingDirectory)
{
    std::filesystem::create_directory(Path("work"));
    for (int i = 0; i < 30; i++)
        Write(Path("work/file" + std::to_string(100 + i)), std::string(1000 + i, 'x'));
    std::filesystem::create_directory(Path("work/sub"));
    std::snprintf(WorkingDir, sizeof WorkingDir, "%s", Path("work").c_str());
    const std::string before = Screen();
    std::thread dos([] { RunDosCommand("DOS:DIR /P"); });
    EXPECT_TRUE(WaitForScreen([&] { return Row(24).rfind("Press any key to continue . . .", 0) == 0; }));
    EXPECT_EQ(Row(1).substr(0, 8), ">DIR /P ");
    // " Directory of " is 14 characters, so the row is padded with blanks to 80.
    EXPECT_EQ(Row(2), (" Directory of " + Path("work")).append(80 - 14 - Path("work").size(), ' '));
    // Name left-aligned in 40, a blank, size right-aligned in 14 with thousands separators, then
    // two blanks: 57 cells, matching substr(0, 57).
    auto entry = [](const char *name, const char *size) {
        char text[64];
        std::snprintf(text, sizeof text, "%-40s %14s  ", name, size);
        return std::string(text);
    };
    EXPECT_EQ(Row(4).substr(0, 57), entry("file100", "1,000"));
    EXPECT_EQ(Row(23).substr(0, 57), entry("file119", "1,019"));
    mem.PushKey(' ');
    // After one key the rest of the listing follows: file120 to file129, sub, and the totals. The
    // return prompt is on row 25.
    EXPECT_TRUE(WaitForScreen([&] { return Row(25).rfind("Press any key to return to Vantorel...", 0) == 0; }));
    EXPECT_EQ(Row(21).substr(0, 57), entry("file129", "1,029"));
    EXPECT_EQ(Row(22).substr(0, 57), entry("sub", "<DIR>"));
    EXPECT_EQ(Row(23), "      30 file(s)         30,435 bytes" + std::string(43, ' '));
    EXPECT_EQ(Row(24).substr(0, 16), "       1 dir(s) ");
    // This key answers the return prompt. The listing was drawn on the console itself, not through
    // ShellSay, so said stays empty.
    mem.PushKey(' ');
    dos.join();
    EXPECT_EQ(Screen(), before);
    EXPECT_TRUE(said.empty()) << "the listing stays on the console";
}

TEST_F(ShellTest, DirWordsAndSwitches)
{
    // DIR must stand as its own word: "DIR/P" counts but "DIRT" does not. Only a /P switch in
    // either case pages; "/PAUSE" does not.
    struct Case { const char *command; bool dir, paged; };
    const Case cases[] = {{"DIR /P", true, true}, {"dir", true, false}, {"DIR/P", true, true},
                          {"DIR *.TXT /p", true, true}, {"DIRT", false, false},
                          {"ls -l", false, false}, {"DIR /PAUSE", true, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(IsDirCommand(c.command), c.dir) << c.command;
        EXPECT_EQ(HasPageSwitch(c.command), c.paged) << c.command;
    }
}

// A death test run in a child process. The shell replaces VRFON with garbage, reloading it fails,
// and Esc at the name prompt gives up. The program must end with code 255 and say why, without
// running the atexit handler registered in the child. Exit code 3 marks a book that could not be
// opened at all.
TEST_F(ShellTest, AbandonedDialingDirectoryAfterTheShellEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    // Static destructors and exit handlers must not run while worker threads may still
    // use what they tear down; the user is told why the program ends.
    std::snprintf(Config.PhoneFile, sizeof Config.PhoneFile, "%s", "VRFON");
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
            if (OpenPhoneBook() != 0)
                _exit(3);
            // The shell leaves a file no book format has; Esc at the name prompt gives up.
            mem.PushKey(KeyEscape);
            RunDosCommand("DOS:echo garbage > VRFON");
        },
        ::testing::ExitedWithCode(255),
        ::testing::AllOf(::testing::HasSubstr("no dialing directory was loaded"),
                         ::testing::Not(::testing::HasSubstr("exit handlers ran"))));
}

}  // namespace
