#include "session/startup.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_ranges.h"
#include "config/config_record.h"
#include "config/file_names.h"
#include "config/user_settings.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "keys/key_set_question.h"
#include "keys/macro_file.h"
#include "keys/translate_tables.h"
#include "platform/term/console_ncurses.h"
#include "platform/fs/paths.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "services/progress_server.h"
#include "services/working_dir.h"
#include "session/run_options.h"
#include "session/session_commands.h"
#include "session/shutdown.h"
#include "session/signals.h"
#include "session/startup_picture.h"
#include "session/version.h"
#include "setup/first_run.h"
#include "transfer/protocol_table.h"

namespace {

constexpr uint8_t Shade = 0xB1;
constexpr uint8_t Rule = 0xC4;

void ShowStartupPicture()
{
    // A rule that opens from the centre to both edges.
    for (int row = 5; row <= 14; ++row) {
        GotoXY(40, row);
        ConsolePutChar(Rule);
    }
    uint8_t column[10 * 2];
    SaveRect(40, 5, 40, 14, column);
    for (int i = 0; i <= 39; ++i) {
        RestoreRect(40 - i, 5, 40 - i, 14, column);
        RestoreRect(40 + i, 5, 40 + i, 14, column);
    }
    RestoreRect(80, 5, 80, 14, column);

    static uint8_t picture[PICTURE_BYTES];
    DecodeCrunched(StartupPicture, StartupPictureSize, picture);
    RestoreRect(1, 5, 80, 24, picture);
}

std::string TitleText()
{
    std::string title(1, char(Shade));
    title += std::string(29, ' ') + "Vantorel Communications" + std::string(26, ' ');
    title += char(Shade);
    return title;
}

void ShowConfigProblem(const char *what)
{
    // The record stays in memory; the user learns why the file was not used.
    ConsolePrintf("%s: %s\r\n", what, ConfigError().c_str());
    SleepMs(1500);
}

// A new user is asked for the port and the modem (and, without a macro file, for a key set); VR_NO_FIRST_RUN (set by scripted runs and
// the test harness) writes the defaults without asking.
bool FirstRunWanted()
{
    const char *off = std::getenv("VR_NO_FIRST_RUN");
    return !(off && *off);
}

// Macros, help file and translate tables; what cannot be used is said, the defaults stand in.
void LoadKeyFiles()
{
    const MacroLoad macros = LoadMacros(FirstRunWanted() ? AskKeySet : nullptr);
    if (macros == MACROS_FATAL)
        ShutdownProgram(1, MacroProblem());
    if (!MacroProblem().empty()) {
        ConsolePrintf("%s\r\n", MacroProblem().c_str());
        SleepMs(1500);
    }
    for (int which : {TRANSLATE_INPUT, TRANSLATE_OUTPUT}) {
        LoadTranslateTable(which);
        if (!TranslateProblem().empty()) {
            ConsolePrintf("%s\r\n", TranslateProblem().c_str());
            SleepMs(1500);
            break;
        }
    }
}

}  // namespace

int RunFirstRunSetup()
{
    std::string permanent;
    const int choice = FirstRunSetup(VersionText, permanent);
    std::snprintf(FirstRunPermanentInit, sizeof FirstRunPermanentInit, "%s", permanent.c_str());
    return choice;
}

int RunVantorel(int argc, char **argv)
{
    CommandLine cl = ParseCommandLine(argc, argv);
    CommPort.NoFifo = cl.noFifo ? 1 : 0;

    std::string dirProblem;
    if (EnterProgramDir(ChooseProgramDir(cl.dir), dirProblem) != 0) {
        std::fprintf(stderr, "vr2os2: %s\n", dirProblem.c_str());
        return 1;
    }
    InstallSignalHandlers();
    InitWorkingDir();

    ConsoleBackend &terminal = NcursesBackend();
    if (terminal.Begin() != 0) {
        std::fprintf(stderr, "vr2os2: %s\n", ConsoleBeginProblem());
        return 1;
    }
    std::atexit(ConsoleRestoreTerminal);
    InstallConsoleCrashRestore();
    ConsoleAttach(&terminal);
    SetKeyboardRaw();
    SetTextMode(TEXT_MODE_25);
    SetCursorShape(CURSOR_BLOCK);
    SetTextAttr(7);
    ClearWindow();
    ConsolePrintf("Vantorel %s\r\n", VersionText);

    // Whatever the file holds, or fails to, lies over the defaults.
    SetConfigDefaults(Config);
    if (!ConfigExists()) {
        if (FirstRunWanted()) {
            // The dialog writes the file (or says it could not) and leaves Config filled.
            if (RunFirstRunSetup() < 0)
                return 1;
        } else if (CreateDefaultConfig() != 0) {
            ShowConfigProblem("Could not create VR.CFG; using the defaults");
        }
    }
    if (ConfigExists() && LoadConfig() != 0)
        ShowConfigProblem("Could not read VR.CFG; using the defaults");
    if (!ConfigMended().empty()) {
        ConsolePrintf("VR.CFG held values out of range; reset to their defaults: %s\r\n",
                      JoinNames(ConfigMended()).c_str());
        SleepMs(3000);
    }
    ApplyRunOptions(cl);
    std::string settingsProblem;
    if (LoadUserSettings(settingsProblem) != 0) {
        ConsolePrintf("%s\r\n", settingsProblem.c_str());
        SleepMs(1500);
    }
    // Temporary files of saves that a killed copy never finished: all of ours in the program's
    // directory, and the phone book's wherever it lives.
    (void)RemoveStaleReplacementsIn(".");
    for (const std::string &file : {std::string(ConfigFileName),
                                     std::string(Config.PhoneFile, strnlen(Config.PhoneFile, sizeof Config.PhoneFile))})
        (void)RemoveStaleReplacements(ResolveNoCase(file));

    SetConsoleRows(Config.ScreenRows);
    if (Config.ScreenRows > 25)
        SetTextMode(TEXT_MODE_TALL);
    SetTextWindow(1, 1, 80, Config.ScreenRows - Config.StatusLine);

    if (OpenPhoneBook() < 0)
        EndWithoutPhoneBook();
    LoadKeyFiles();
    ScrollOnWrite = true;
    TermInit(Config.ScreenRows - Config.StatusLine);
    SelectEmulation(Config.Emulation);

    SetCursorShape(CURSOR_HIDDEN);
    SetTextBackground(0);
    ClearWindow();
    ShowStartupPicture();
    ShowStatusText(TitleText().c_str(), Config.StatusRow);

    SetTextBackground(Config.TerminalBg);
    RegisterProtocols();
    ClearWindow();
    SetCursorShape(Config.NormalCursor ? CURSOR_UNDERLINE : CURSOR_BLOCK);

    StartPortReader();
    TerminalStart(cl);
    // Before the receive thread writes to the screen, so the message has it to itself.
    const std::string progressPipe = PipePath("\\PIPE\\VRXFER");
    if (EnsurePipeDirectory() == 0 && !CreateProgressPipe(progressPipe))
        ShowTerminalMessage("The progress pipe is in use by another copy: running without it\n\r");
    // From here the main thread is never long away from the signal loop.
    ServeSignals();
    StartWorkerThreads(cl);

    for (;;) {
        ServeProgressPipeOnce(-1, SignalWakeFd());
        HandlePendingSignals();
    }
}
