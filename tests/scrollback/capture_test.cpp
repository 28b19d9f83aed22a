/*
 * Checks the capture file and the printer echo that received text feeds, driven through the
 * ScrollBackSession fixture's Receive, and the ANSI colour sequences sent on the line. Capture is
 * switched by CaptureControl with a name or by the CAPTURE command, and each finished screen line
 * is written with escape sequences and trailing blanks removed. The printer echo goes to an lp
 * found on PATH, which the tests replace with a shell script, and the usage log opened with
 * LogOpen records each switch. What SendAnsiColor and the SEND ANSI dialogue put on the line is
 * read back with Wire.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "scrollback_fixture.h"
#include "services/usage_log.h"
#include "session/commands.h"
#include "session/status_line.h"

namespace {

class CaptureTest : public ScrollBackSession {
protected:
    // A spooler stand-in on PATH: "lp" that keeps what it is given (or, broken, takes nothing).
    void FakeSpooler(bool broken)
    {
        const std::string bin = Path("bin");
        // A second call finds the directory already there; the failure of mkdir is ignored, and lp
        // is written again.
        mkdir(bin.c_str(), 0700);
        Write(bin + "/lp", broken ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\ncat >> '" + Path("printed") + "'\n", true);
        // The ScopedEnv is held in the fixture, so PATH stays changed until the test ends.
        path = std::make_unique<ScopedEnv>("PATH", (bin + ":/usr/bin:/bin").c_str());
    }
    std::unique_ptr<ScopedEnv> path;
};

TEST_F(CaptureTest, SessionIsCapturedLineByLineWithLineFeeds)
{
    ASSERT_EQ(CaptureControl("session.cap"), 0);
    EXPECT_TRUE(CaptureOn());
    // Neither the colour sequences nor the three trailing spaces reach the file.
    Receive("\x1b[1;33mWelcome\x1b[0m to the board   \r\n");
    // The 100 characters come out in the file as one unbroken line.
    Receive(std::string(80, 'w') + std::string(20, 'v') + "\r\n");
    // The CR puts T over the t of typo. The four line ends leave three empty lines, of which the
    // file keeps one.
    Receive("typo\rT\r\n\r\n\r\n\r\nbye\r\n");
    RunCommand("CAPTURE");
    EXPECT_FALSE(CaptureOn());
    Receive("not captured\r\n");
    EXPECT_EQ(Read(Path("session.cap")), "Welcome to the board\n" + std::string(80, 'w') + std::string(20, 'v') +
                                             "\nTypo\n\nbye\n");
    // The name stays in Config after capture is turned off.
    EXPECT_EQ(std::string(Config.CaptureFile), "session.cap");
}

TEST_F(CaptureTest, CaptureAppendsAndANewNameSwitchesFiles)
{
    // The file already holds "kept", so capture appends to it; switching to new.cap ends the
    // writes to old.cap.
    Write(Path("old.cap"), "kept\n");
    ASSERT_TRUE(LogOpen(Path("VR.LOG").c_str(), "a"));
    ASSERT_EQ(CaptureControl("old.cap"), 0);
    Receive("one\r\n");
    ASSERT_EQ(CaptureControl("new.cap"), 0);
    Receive("two\r\n");
    RunCommand("CAPTURE");
    LogClose();
    EXPECT_EQ(Read(Path("old.cap")), "kept\none\n");
    EXPECT_EQ(Read(Path("new.cap")), "two\n");
    const std::string log = Read(Path("VR.LOG"));
    const size_t started = log.find("Capture to old.cap started");
    const size_t changed = log.find("Capture filename changed");
    const size_t off = log.find("Capture turned off");
    EXPECT_NE(started, std::string::npos) << log;
    EXPECT_NE(changed, std::string::npos) << log;
    EXPECT_NE(off, std::string::npos) << log;
    EXPECT_LT(started, changed);
    EXPECT_LT(changed, off);
}

TEST_F(CaptureTest, CommandAsksForTheFileUntilOneOpens)
{
    std::snprintf(Config.CaptureFile, sizeof Config.CaptureFile, "%s", "no/such/dir.cap");
    // The field starts with the old 15-character name. Since here.cap alone ends up set, the
    // twenty 0x0E08 keys pushed before typing must remove all of it.
    ASSERT_TRUE(WhileShowing([] { RunCommand("CAPTURE"); }, "Enter File For Capture", [&] {
        for (int i = 0; i < 20; i++)
            console.PushKey(0x0E08);
        Type("here.cap");
        console.PushKey(0x1C0D);
    }, {}));
    EXPECT_TRUE(CaptureOn());
    EXPECT_TRUE(StatusFrom.capture()) << "the status line shows the capture flag";
    EXPECT_EQ(std::string(Config.CaptureFile), "here.cap");
}

TEST_F(CaptureTest, UnopenableNameLeavesCaptureOff)
{
    EXPECT_EQ(CaptureControl("no/such/dir/x.cap"), -1);
    EXPECT_FALSE(CaptureOn());
}

TEST_F(CaptureTest, PrinterEchoGoesToTheSpooler)
{
    FakeSpooler(false);
    RunCommand("PRINTER");
    ASSERT_TRUE(PrinterOn());
    // Trailing blanks are dropped, and the 85-character line stays whole.
    Receive("printed line   \r\n" + std::string(85, 'p') + "\r\n");
    RunCommand("PRINTER");
    EXPECT_FALSE(PrinterOn());
    // Starting the echo sends a bell, and stopping it sends a form feed and two bells.
    EXPECT_EQ(Read(Path("printed")), "\aprinted line\n" + std::string(85, 'p') + "\n\f\a\a");
}

TEST_F(CaptureTest, MissingSpoolerIsReportedAndEchoStaysOff)
{
    ScopedEnv noSpooler("PATH", Path("empty").c_str());
    // The message must appear, and the space key closes it.
    ASSERT_TRUE(WhileShowing([] { PrinterEcho(-1); }, "Cannot open printer", nullptr, {' '}));
    EXPECT_FALSE(PrinterOn());
}

TEST_F(CaptureTest, DeadSpoolerTurnsTheEchoOffWithoutHoldingUpText)
{
    // The broken lp exits without reading, so anything written to it fills the pipe.
    FakeSpooler(true);
    ASSERT_TRUE(LogOpen(Path("VR.LOG").c_str(), "a"));
    PrinterEcho(1);
    // More than a pipe holds: a writer that waited for the dead spooler would stop here.
    for (int i = 0; i < 4000; i++)
        Receive("a line for a printer that is gone\r\n");
    // WaitUntil gives the echo time to switch itself off; the line received afterwards must still
    // reach scroll-back.
    EXPECT_TRUE(WaitUntil([] { return !PrinterOn(); }));
    Receive("still received\r\n");
    EXPECT_EQ(ScrollBackLine(ScrollBackCount() - 1).substr(0, 14), "still received");
    LogClose();
    const std::string log = Read(Path("VR.LOG"));
    const size_t started = log.find("Printer capture started"), off = log.find("Printer capture off");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(off, std::string::npos) << log;
    EXPECT_LT(started, off);
    // The off message appears only once, and only after the start message.
    EXPECT_EQ(log.find("Printer capture off", off + 1), std::string::npos) << "reported once\n" << log;
}

TEST_F(CaptureTest, AnsiColourSequences)
{
    struct Case {
        int fg, bg;
        const char *sent;
    };
    // PC colours 8 to 15 give 1 and the others give 0, and the low three bits are reversed: 14
    // gives 6, 110 to 011, so 33, and background 1 gives 4, so 44. Foregrounds outside 0 to 15 and
    // backgrounds outside 0 to 7 send nothing.
    const Case cases[] = {
        {14, 1, "\x1b[1;33;44m"}, {7, 0, "\x1b[0;37;40m"}, {1, 4, "\x1b[0;34;41m"},
        {8, 6, "\x1b[1;30;43m"},  {16, 0, ""},            {3, 8, ""},
        {-1, 0, ""},
    };
    for (const Case &c : cases) {
        (void)SendAnsiColor(c.fg, c.bg);
        EXPECT_EQ(Wire(), c.sent) << c.fg << " on " << c.bg;
    }
}

TEST_F(CaptureTest, SendAnsiPicksFromTheLastColours)
{
    // Right arrow moves the foreground one on from white (7) to dark grey (8).
    ASSERT_TRUE(WhileShowing([] { RunCommand("SEND ANSI"); }, "Send what ANSI color?", nullptr,
                             {0x4D00, 0x1C0D}));
    // 0x4D00 moved the foreground from 7 to 8, and 8 on 0 is sent as bold 30 on 40.
    EXPECT_EQ(Wire(), "\x1b[1;30;40m");
    // The second dialogue starts on 8 on 0 from the last send, so Enter alone sends the same
    // sequence again.
    ASSERT_TRUE(WhileShowing([] { RunCommand("SEND ANSI"); }, "Send what ANSI color?", nullptr, {0x1C0D}));
    EXPECT_EQ(Wire(), "\x1b[1;30;40m");
}

}  // namespace
