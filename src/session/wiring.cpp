#include "session/wiring.h"

#include <cstdint>
#include <cstdio>

#include "dialer/dialer_seams.h"
#include "dialer/phone_book.h"
#include "files/directory_screen.h"
#include "emulation/emulation.h"
#include "port/comm_port.h"
#include "screen/term_screen.h"
#include "services/program_end.h"
#include "session/commands.h"
#include "session/number_detect.h"
#include "session/receive_path.h"
#include "session/session_commands.h"
#include "session/shutdown.h"
#include "session/subsystems.h"
#include "session/shell.h"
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

void EchoThroughEmulation(uint8_t raw, uint8_t shown)
{
    ActiveEmulation().ReceiveChar(raw, shown);
}

void SetSessionPassword(const char *password)
{
    std::snprintf(SessionPassword, sizeof SessionPassword, "%s", password ? password : "");
}

void EditFileFromDialer(const char *file)
{
    EditFile(file);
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
    PortLocalEcho = EchoThroughEmulation;
    TermReceiveBacklog = ReceiveBacklog;
    UsePhoneBookScreenUi();

    // What the dialer hands to the session; learning comes with the script subsystem.
    DialerSeams.setSessionPassword = SetSessionPassword;
    DialerSeams.editFile = EditFileFromDialer;
    DialerSeams.startLearning = nullptr;

    // The receive thread's chain, in the order the slots are called.
    SetReceiveHook(HOOK_LEARNING, nullptr);
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, MatchText);
    SetReceiveHook(HOOK_AUTO_DOWNLOAD, AutoReceiveCheck);
    SetReceiveHook(HOOK_NUMBER_DETECT, DetectNumber);

    // External protocol programs run through the shell the session commands use.
    XferFrontEndSeams.runCommand = RunProtocolCommand;
    XferFrontEndSeams.shellError = ShowShellError;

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
}
