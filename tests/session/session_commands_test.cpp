/*
 * Tests the usage log and the screen dump commands against files in the fixture's directory. It
 * covers starting and stopping the log, the stamped format of each line, asking for the file name,
 * and writing the visible screen out as text. Every key a command will read, whether to close a
 * status box, cancel, or edit a name, is pushed onto the memory console before the call.
 * LoggedTexts drops the stamps so the checks compare only the logged words.
 */
#include "session/session_commands.h"

#include <regex>
#include <thread>

#include "session_fixture.h"

namespace {

class SessionCommandsTest : public SessionTest {};

// Weekday, month, two-digit day, time, four-digit year, then " | " and the text, which is group 3
// since groups 1 and 2 are the day and month names.
const std::regex StampedLine(
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4} \\| ([^\n]*)\n");

std::vector<std::string> LoggedTexts(const std::string &log)
{
    std::vector<std::string> texts;
    for (std::sregex_iterator it(log.begin(), log.end(), StampedLine), end; it != end; ++it)
        texts.push_back((*it)[3]);
    return texts;
}

TEST_F(SessionCommandsTest, UsageLogLineFormat)
{
    // The weekday is set by hand to 1 to match the expected "Mon"; the output pads the day and
    // time fields, so 5 becomes "05" and 7:3:9 becomes "07:03:09".
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_wday = 1;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(LogTimeStamp(t), "Mon Jan 05 07:03:09 2026");

    std::snprintf(Config.LogFile, sizeof Config.LogFile, "%s", "VRUSE.LOG");
    // A line already in the file proves that starting the log appends rather than truncates.
    Write(Path("VRUSE.LOG"), "earlier line\n");
    mem.PushKey('x');   // ends the status box at once
    StartLog(false);
    EXPECT_EQ(Config.LogEnabled, 1);
    LogLine("Screen dump to %s", "DUMP.SCR");
    mem.PushKey('x');
    StopLog(0);
    EXPECT_EQ(Config.LogEnabled, 0);
    // Logging after StopLog must add nothing to the file.
    LogLine("not written: the log is closed");

    const std::string log = Read(Path("VRUSE.LOG"));
    ASSERT_EQ(log.rfind("earlier line\n", 0), 0u) << "the log is appended to";
    // 13 is the length of "earlier line\n", so only the lines added by this test remain.
    const std::string rest = log.substr(13);
    size_t matched = 0;
    for (std::sregex_iterator it(rest.begin(), rest.end(), StampedLine), end; it != end; ++it)
        matched += it->length();
    // The lengths of all matches add up to the whole rest, so no unstamped text sits between the
    // lines.
    EXPECT_EQ(matched, rest.size()) << "every line is stamped: " << rest;
    EXPECT_EQ(LoggedTexts(rest),
              (std::vector<std::string>{"Logging started", "Screen dump to DUMP.SCR", "Log off"}));
}

TEST_F(SessionCommandsTest, LogThatCannotBeOpenedLeavesLoggingAsItWas)
{
    // The directory does not exist, so opening fails.
    std::snprintf(Config.LogFile, sizeof Config.LogFile, "%s", "no-such-dir/VRUSE.LOG");
    Config.LogEnabled = 0;
    const std::string before = Screen();
    mem.PushKey('x');
    StartLog(false);
    EXPECT_EQ(Config.LogEnabled, 0);
    EXPECT_FALSE(LogIsOpen());
    EXPECT_EQ(Screen(), before) << "the box is gone again";
}

TEST_F(SessionCommandsTest, LogCommandAsksForTheFile)
{
    std::snprintf(Config.LogFile, sizeof Config.LogFile, "%s", "VRUSE.LOG");
    mem.PushKey(KeyEscape);
    StartLog(true);
    EXPECT_EQ(Config.LogEnabled, 0) << "Escape changes nothing";
    EXPECT_FALSE(LogIsOpen());

    // Nine backspaces erase the prefilled "VRUSE.LOG" before the new name is typed.
    for (int i = 0; i < 9; i++)
        mem.PushKey(KeyBackspace);
    Type("session.log");
    mem.PushKey(KeyEnter);
    mem.PushKey('x');
    StartLog(true);
    EXPECT_EQ(Config.LogEnabled, 1);
    EXPECT_STREQ(Config.LogFile, "session.log");
    LogClose();
    EXPECT_EQ(LoggedTexts(Read(Path("session.log"))), (std::vector<std::string>{"Logging started"}));
}

TEST_F(SessionCommandsTest, ScreenDumpDropsTrailingBlanksAndEndsShortRowsOnly)
{
    std::snprintf(Config.LogFile, sizeof Config.LogFile, "%s", "VRUSE.LOG");
    // Opened directly so the dump's own log line can be read back afterwards.
    ASSERT_TRUE(LogOpen(Path("VRUSE.LOG").c_str(), "w"));
    GotoXY(1, 1);
    ConsolePuts("first row   ");
    GotoXY(3, 2);
    ConsolePuts("\xB1 indented");
    const std::string full = std::string(79, '=') + "|";
    // Off so that filling column 80 of row 4 does not scroll the screen.
    ScrollOnWrite = false;
    GotoXY(1, 4);
    ConsolePuts(full.c_str());
    // Character and attribute pairs put a NUL at column 5 and 'z' at column 6 of row 6; the dump
    // shows the NUL as a blank, giving five spaces before 'z'.
    uint8_t nul[] = {0, 7, 'z', 7};
    RestoreRect(5, 6, 6, 6, nul);
    GotoXY(1, 25);
    ConsolePuts("last");

    DumpScreen("screen.txt");
    std::string expected = "first row\n  \xB1 indented\n\n" + full + "\n     z\n";
    // Rows 7 to 24 are empty, and each one still gives its own line end.
    for (int row = 7; row <= 24; row++)
        expected += "\n";
    expected += "last\n";
    // The full row 4 carries no line end of its own; the empty row 5 gives the "\n" after it.
    EXPECT_EQ(Read(Path("screen.txt")), expected);
    EXPECT_STREQ(Config.DumpFile, "screen.txt");
    LogClose();
    EXPECT_EQ(LoggedTexts(Read(Path("VRUSE.LOG"))),
              (std::vector<std::string>{"Screen dump to screen.txt"}));
}

TEST_F(SessionCommandsTest, ScreenDumpAsksAndEscapeWritesNothing)
{
    std::snprintf(Config.DumpFile, sizeof Config.DumpFile, "%s", "DUMP.SCR");
    mem.PushKey(KeyEscape);
    // A null name makes it ask for one, and Escape writes nothing; an empty name also asks, and
    // Enter accepts the remembered DUMP.SCR.
    DumpScreen(nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("DUMP.SCR")));
    mem.PushKey(KeyEnter);
    DumpScreen("");
    EXPECT_TRUE(std::filesystem::exists(Path("DUMP.SCR")));
    DumpScreen("no-such-dir/x.txt");   // nothing shown, nothing written
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-dir")));

    const std::string longName = std::string(70, 'd') + ".txt";
    DumpScreen(longName.c_str());
    EXPECT_TRUE(std::filesystem::exists(Path(longName))) << "the name is used whole";
    // The failed name is remembered even though nothing was written, and the 74-character name
    // that followed did not replace it.
    EXPECT_STREQ(Config.DumpFile, "no-such-dir/x.txt") << "and not remembered cut short";
}

}  // namespace
