// Runs with a row on the memory console: what an external row hands to the shell, the usage
// log lines, the Shell Error window, and the line and screen put back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "harness.h"
#include "platform/console_memory.h"
#include "screen/console.h"
#include "services/usage_log.h"
#include "transfer/engine.h"
#include "transfer/protocol_table.h"
#include "transfer/xfer_frontend.h"

namespace {

// Every command line the front-end hands to the shell seam, in call order. Tests compare the whole
// vector, so SetUp clears it.
std::vector<std::string> Commands;
// RecordCommand returns this for each command. Setting it to -1 makes the front-end treat the
// command as one that could not run.
int CommandResult = 0;
int ShellErrors = 0;

// Runs nothing. It only records the text that would have gone to the shell and reports
// CommandResult as the outcome.
int RecordCommand(const char *command)
{
    Commands.push_back(command);
    return CommandResult;
}
// Counts the calls instead of showing the Shell Error window, so a test can check how many times
// it would have appeared.
void CountShellError() { ++ShellErrors; }

class FrontEndRun : public ::testing::Test {
protected:
    // The real seams and pause hook are saved before being replaced, so TearDown can put back
    // exactly what was there. ExpandPause becomes a no-op so an expansion never waits.
    void SetUp() override
    {
        savedSeams_ = XferFrontEndSeams;
        savedPause_ = ExpandPause;
        ExpandPause = [](int) {};
        XferFrontEndSeams.runCommand = RecordCommand;
        XferFrontEndSeams.shellError = CountShellError;
        Commands.clear();
        CommandResult = 0;
        ShellErrors = 0;
        ConsoleAttach(&console_);
        // Only row 0, set up below, holds commands. Rows 5 and 25, used by AnEmptyRowRunsNothing,
        // stay empty.
        EmptyProtocolTable(Config);
        Config.Music = 0;
        Config.Port = 0;       // no line to reopen
        // %1 expands to this speed: with 9600 the send command becomes "send 9600 ...".
        Config.Speed = 9600;
        ProtocolEntry &row = Config.ProtocolTable[0];
        std::snprintf(row.Name, sizeof row.Name, "%s", "Outside");
        // %2 becomes the script file list with each name in single quotes. A name holding a blank
        // or "$(x)" therefore reaches the shell as one literal word.
        std::snprintf(row.SendCommand1, sizeof row.SendCommand1, "%s", "send %1 %2");
        std::snprintf(row.SendCommand2, sizeof row.SendCommand2, "%s", "after");
        std::snprintf(row.ReceiveCommand1, sizeof row.ReceiveCommand1, "%s", "recv %2");
        // Opened with "w" so each test starts from an empty usage log.
        ASSERT_TRUE(LogOpen((dir_ / "usage.log").c_str(), "w"));
    }
    void TearDown() override
    {
        LogClose();
        SetScriptFileList("");
        EmptyProtocolTable(Config);
        XferFrontEndSeams = savedSeams_;
        ExpandPause = savedPause_;
    }
    // Closing first makes the lines written so far reach the file before it is read. Reopening
    // with "a" lets later log writes go on into the same file.
    std::string Log()
    {
        LogClose();
        const std::string log = ReadFile(dir_ / "usage.log");
        (void)LogOpen((dir_ / "usage.log").c_str(), "a");
        return log;
    }

    TempDir dir_;
    MemoryConsole console_;
    FrontEndSeams savedSeams_;
    void (*savedPause_)(int) = nullptr;
};

TEST_F(FrontEndRun, ExternalSendRunsBothCommandsWithQuotedNames)
{
    // The double quotes keep "/up/a b.txt" as one name. The trailing blank is kept in the logged
    // list, which is why two spaces come before "sent" below.
    SetScriptFileList("\"/up/a b.txt\" /up/$(x) ");
    // SendCommand1 runs first and SendCommand2 after it. Both must appear, in that order, for a
    // result of 0.
    EXPECT_EQ(SendWithRow(0), 0);
    EXPECT_EQ(Commands, (std::vector<std::string>{"send 9600 '/up/a b.txt' '/up/$(x)'", "after"}));
    const std::string log = Log();
    EXPECT_NE(log.find("| File(s) \"/up/a b.txt\" /up/$(x)  sent using Outside protocol\n"), std::string::npos) << log;
    EXPECT_NE(log.find("| File(s) sent successfully\n"), std::string::npos) << log;
    EXPECT_EQ(ShellErrors, 0);
}

TEST_F(FrontEndRun, ACommandThatCannotRunShowsTheShellErrorAndLogsTheFailure)
{
    CommandResult = -1;
    SetScriptFileList("/dl/file");
    // The receive row has only ReceiveCommand1, so exactly one command is recorded. Its -1 result
    // brings up the Shell Error window once.
    EXPECT_NE(ReceiveWithRow(0), 0);
    EXPECT_EQ(Commands, (std::vector<std::string>{"recv '/dl/file'"}));
    EXPECT_EQ(ShellErrors, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("| File(s) /dl/file received using Outside protocol\n"), std::string::npos) << log;
    EXPECT_NE(log.find("| Error returned from external protocol receiving file(s)\n"), std::string::npos) << log;
}

TEST_F(FrontEndRun, AnExpansionTooLongIsRefusedAndNothingRuns)
{
    // The name is 251 characters. Expanded, "send 9600 " (10) plus two quotes plus 251 gives 263,
    // which is over 255, so the command is refused before anything runs.
    SetScriptFileList(("/" + std::string(250, 'n')).c_str());
    console_.PushKey(0x011B);   // closes the message
    EXPECT_NE(SendWithRow(0), 0);
    EXPECT_TRUE(Commands.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("| Protocol command refused: longer than 255 characters\n"), std::string::npos) << log;
    EXPECT_NE(log.find("| Error returned from external protocol sending file(s)\n"), std::string::npos) << log;
}

TEST_F(FrontEndRun, AsciiReceiveWritesTheNamedFileWithoutTheMarker)
{
    ProtocolEntry &row = Config.ProtocolTable[0];
    // The @ASCII marker makes the front-end capture the line itself instead of calling the shell,
    // so Commands stays empty. The file is still created at the %2 path.
    std::snprintf(row.ReceiveCommand1, sizeof row.ReceiveCommand1, "%s", "@ASCII %2");
    const std::string path = dir_ / "capture.txt";
    SetScriptFileList(path.c_str());
    console_.PushKey('x');      // stops the capture at once
    EXPECT_EQ(ReceiveWithRow(0), 0);
    EXPECT_TRUE(Commands.empty());
    EXPECT_TRUE(FileExists(path));
    EXPECT_NE(Log().find("| File(s) received successfully\n"), std::string::npos);
}

TEST_F(FrontEndRun, AnEmptyRowRunsNothing)
{
    // Neither row has commands, so both calls return -1 without reaching the shell seam.
    EXPECT_EQ(ReceiveWithRow(5), -1);
    EXPECT_EQ(SendWithRow(25), -1);
    EXPECT_TRUE(Commands.empty());
}

}  // namespace

namespace {

// A ZMODEM upload that nothing answers ends with the reason in the window, the bell and a
// line in the usage log, not by the window going away without a word.
TEST_F(FrontEndRun, AZmodemUploadNobodyReceivesSaysSo)
{
    // 5000 pseudo-random bytes from seed 3.
    WriteFile(dir_ / "up.bin", RandomBytes(5000, 3));
    ProtocolEntry &row = Config.ProtocolTable[1];
    std::snprintf(row.Name, sizeof row.Name, "%s", "Zmodem batch");
    std::snprintf(row.SendCommand1, sizeof row.SendCommand1, "%s", "@ZMODEM");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);   // sv[1]: a far end that never answers
    const int savedTenths = XferSendAnswerTenths;
    // Shortened so the unanswered upload gives up quickly. The saved value is restored after the
    // scope.
    XferSendAnswerTenths = 10;
    int result = 0;
    {
        // The engine runs on sv[0] only inside this scope, so it is destroyed before the sockets
        // are closed below.
        EngineOnFd line(sv[0], dir_.Path());
        SetScriptFileList((dir_ / "up.bin").c_str());
        // SendWithRow blocks on the message until a key arrives, so it runs on its own thread
        // while this one watches the screen.
        std::thread upload([&] { result = SendWithRow(1); });
        bool shown = false;
        // Waits at most 300 × 50 ms = 15 s, checking all 25 console rows for the message on each
        // pass.
        for (int waited = 0; waited < 300 && !shown; ++waited) {
            for (int r = 0; r < 25 && !shown; ++r)
                shown = console_.RowText(r).find("No receiver answered") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Pushed even when the message never showed, so the upload thread can finish and join
        // cannot hang.
        console_.PushKey(0x011B);   // Esc: the message has been read
        upload.join();
        EXPECT_TRUE(shown) << "the window said nothing";
    }
    XferSendAnswerTenths = savedTenths;
    close(sv[0]);
    close(sv[1]);
    EXPECT_NE(result, 0);
    EXPECT_GE(console_.Bells(), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("| No receiver answered\n"), std::string::npos) << log;
}

}  // namespace
