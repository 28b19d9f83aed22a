#include "session/wiring.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "dialer/dialer_seams.h"
#include "dialer/phone_book.h"
#include "files/directory_screen.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "port/comm_port.h"
#include "screen/term_screen.h"
#include "scrollback/capture.h"
#include "scrollback/line_recorder.h"
#include "scrollback/scroll_back.h"
#include "scrollback/scroll_viewer.h"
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
#include "session/subsystems.h"
#include "session/shell.h"
#include "session/status_line.h"
#include "session/wait_text.h"
#include "session/startup.h"
#include "session/version.h"
#include "setup/first_run.h"
#include "setup/setup_menus.h"
#include "transfer/protocol_table.h"
#include "transfer/xfer_frontend.h"

namespace {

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

// The first-run dialog; the chosen modem's permanent initialisation is offered by the
// terminal start screen of this run.
int RunFirstRunSetup()
{
    std::string permanent;
    const int choice = FirstRunSetup(VersionText, permanent);
    std::snprintf(FirstRunPermanentInit, sizeof FirstRunPermanentInit, "%s", permanent.c_str());
    return choice;
}

}  // namespace

void WireProgram()
{
    // Lower layers calling up: a file error nothing recovers from ends the program in order;
    // what the port sends is echoed through the emulation; the terminal screen paints less
    // while received data waits; the phone book asks and tells through the dialer's screen.
    EndProgramHook = ShutdownProgram;
    PortLocalEcho = EchoTyped;
    PortDeviceReturned = TellDeviceReturned;
    TermReceiveBacklog = ReceiveBacklog;
    UsePhoneBookScreenUi();

    // What the dialer hands to the session; learning goes to the script subsystem.
    DialerSeams.setSessionPassword = SetSessionPassword;
    DialerSeams.editFile = EditFileFromDialer;
    DialerSeams.startLearning = LearnStart;

    // The receive thread's chain, in the order the slots are called.
    SetReceiveHook(HOOK_LEARNING, LearnReceived);
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, MatchText);
    SetReceiveHook(HOOK_AUTO_DOWNLOAD, AutoReceiveCheck);
    SetReceiveHook(HOOK_NUMBER_DETECT, DetectNumber);

    // External protocol programs run through the shell the session commands use.
    XferFrontEndSeams.runCommand = RunProtocolCommand;
    XferFrontEndSeams.shellError = ShowShellError;

    // Finished received lines go to the capture file, the printer and the scroll-back.
    LineRecorderOut.writeText = CaptureWriteText;
    LineRecorderOut.writeLineFeed = CaptureWriteLineFeed;
    LineRecorderOut.appendScrollBack = ScrollBackAppend;
    StatusFrom.capture = CaptureOn;

    // The subsystems built in so far; the commands of the others say they are not available.
    Subsystems = SubsystemTable{};
    Subsystems.receiveMenu = ReceiveMenu;
    Subsystems.sendMenu = SendMenu;
    Subsystems.detectProtocols = RegisterProtocols;
    Subsystems.directoryScreen = DirectoryScreen;
    Subsystems.driveChooser = DriveChooser;
    Subsystems.setupMenu = SetupMenu;
    Subsystems.firstRunSetup = RunFirstRunSetup;
    Subsystems.portMenu = PortMenu;
    Subsystems.emulationMenu = EmulationMenu;

    // The setup menus start and stop the scroll-back buffer through the session's entries.
    SetupSeams.scrollBackStart = [] { if (Subsystems.scrollBackStart) Subsystems.scrollBackStart(); };
    SetupSeams.scrollBackStop = [] { if (Subsystems.scrollBackStop) Subsystems.scrollBackStop(); };
    Subsystems.scrollBackViewer = ScrollBackViewer;
    Subsystems.scrollBackStart = ScrollBackStart;
    Subsystems.scrollBackStop = ScrollBackStop;
    Subsystems.captureToggle = [] { (void)CaptureControl(nullptr); };
    Subsystems.printerToggle = [] { PrinterEcho(-1); };
    Subsystems.printerEchoOn = PrinterOn;
    Subsystems.sendAnsiColor = SendAnsiCommand;
    Subsystems.runScript = RunScript;
    Subsystems.haltScript = HaltScript;
    Subsystems.scriptHaltRequested = ScriptHalting;
    Subsystems.learnActive = LearningOn;
    Subsystems.learnStop = LearnStop;
    Subsystems.learnStart = LearnStart;
    Subsystems.learnKey = LearnKey;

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
