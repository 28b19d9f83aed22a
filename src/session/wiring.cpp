#include "session/wiring.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <cstdlib>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "dialer/dialer_seams.h"
#include "dialer/phone_book.h"
#include "keys/macro_table.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "port/comm_port.h"
#include "screen/term_screen.h"
#include "scrollback/capture.h"
#include "scrollback/line_recorder.h"
#include "scrollback/scroll_back.h"
#include "services/gates.h"
#include "services/program_end.h"
#include "services/usage_log.h"
#include "script/rexx_host.h"
#include "script/script_learn.h"
#include "script/script_seams.h"
#include "screen/console.h"
#include "dialer/phone_screen.h"
#include "session/commands.h"
#include "session/keyboard_loop.h"
#include "session/number_detect.h"
#include "session/receive_path.h"
#include "session/session_commands.h"
#include "session/shutdown.h"
#include "session/script_runner.h"
#include "session/shell.h"
#include "session/status_line.h"
#include "session/wait_text.h"
#include "session/startup.h"
#include "transfer/xfer_frontend.h"

namespace {

// VR_SCROLLBACK_LINES=N keeps the newest N lines in the scroll-back (the default otherwise).
long ScrollBackLinesSetting()
{
    const char *text = std::getenv("VR_SCROLLBACK_LINES");
    if (!text || !*text)
        return SCROLL_BACK_DEFAULT_LINES;
    char *end = nullptr;
    errno = 0;
    const long lines = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || lines <= 0)
        return SCROLL_BACK_DEFAULT_LINES;
    return lines;
}

long ReceiveBacklog()
{
    return ReceivedCount();
}

void SetSessionPassword(const char *password)
{
    std::snprintf(SessionPassword, sizeof SessionPassword, "%s", password ? password : "");
}

void EditFileFromDialer(const char *file)
{
    EditFile(file);
}

int FindText(const char *const *strings, int count, int seconds)
{
    SetWaitStrings(strings, count);
    return WaitForText(seconds);
}

bool ServeWaitingKey()
{
    if (PeekKeyCode() == 0)
        return false;
    HandleKey();
    return true;
}

// An adapter plugged in again (or a pty recreated) is open again: said on the terminal
// screen and in the usage log.
void TellDeviceReturned(const char *path)
{
    const std::string text = std::string("\n\r") + path + " is back: the line is open again\n\r";
    ShowTerminalMessage(text.c_str());
    LogLine("Port reopened : %s", path);
}

int RunProtocolCommand(const char *command)
{
    return RunShellCommand(command);
}

}  // namespace

void WireProgram()
{
    // Lower layers calling up: a file error nothing recovers from ends the program in order;
    // the terminal screen paints less while received data waits; the phone book asks and
    // tells through the dialer's screen.
    EndProgramHook = ShutdownProgram;
    PortDeviceReturned = TellDeviceReturned;
    TermReceiveBacklog = ReceiveBacklog;
    UsePhoneBookScreenUi();

    // What the dialer hands to the session; learning goes to the script subsystem.
    DialerSeams.setSessionPassword = SetSessionPassword;
    DialerSeams.editFile = EditFileFromDialer;
    DialerSeams.startLearning = LearnStart;

    // The receive thread's chain, in the order the slots are called. Hooks that are off are
    // skipped; the always-on ones take runs of characters without a line end in one call.
    SetReceiveHook(HOOK_LEARNING, LearnReceived, {.on = LearningOn});
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, MatchText, {.on = WaitTextActive});
    SetReceiveHook(HOOK_AUTO_DOWNLOAD, AutoReceiveCheck,
                   {.on = AutoReceiveArmed, .run = AutoReceiveRun, .quiet = AutoReceiveQuiet});
    SetReceiveHook(HOOK_NUMBER_DETECT, DetectNumber, {.run = DetectNumberRun});

    // External protocol programs run through the shell the session commands use.
    XferFrontEndSeams.runCommand = RunProtocolCommand;
    XferFrontEndSeams.shellError = ShowShellError;

    // Finished received lines go to the capture file, the printer and the scroll-back.
    LineRecorderOut.writeText = CaptureWriteText;
    LineRecorderOut.writeLineFeed = CaptureWriteLineFeed;
    LineRecorderOut.appendScrollBack = ScrollBackAppend;
    ScrollBackSetLimit(ScrollBackLinesSetting());
    StatusFrom.capture = CaptureOn;

    // The script runner the session drives: the script folder's own.
    ScriptRunner = ScriptFolderRunner;

    // What scripts reach above their own layer.
    ScriptSeams = ScriptSeamSet{};
    ScriptSeams.findText = FindText;
    ScriptSeams.runShell = [](const char *command) { (void)RunShellCommand(command); };
    ScriptSeams.dialer = [](const char *selection) { (void)PhoneBookScreen(selection); };
    ScriptSeams.dumpScreen = DumpScreen;
    ScriptSeams.serveKey = ServeWaitingKey;
    ScriptSeams.recentPut = RecentCharsPut;
    ScriptSeams.recentGet = RecentCharsGet;
    ScriptSeams.recentClear = RecentCharsClear;
}

void ResetProgramState()
{
    SetConfigDefaults(Config);
    ResetServicesState();
    ResetPortState();
    ResetScreenState();
    ResetKeysState();
    LineRecorderReset();
    ResetEmulationState();
    SessionPassword[0] = 0;
    DoorwayKeyName[0] = 0;
    LastScriptArguments[0] = 0;
    FirstRunPermanentInit[0] = 0;
    WireProgram();
}
