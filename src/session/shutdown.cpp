/*
 * Ends the process in a fixed order under a mutex that is locked and never released, so a second
 * caller blocks until _exit. First the window and status row are reset, the port and scroll-back
 * stop, and the macros, phone book, log and configuration are saved or closed. Then the terminal
 * is restored, save failures and the reason are printed, streams are flushed, the progress pipe is
 * closed, and _exit runs.
 */
#include "session/shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "config/config_file.h"
#include "config/config_record.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "keys/macro_file.h"
#include "platform/term/console_ncurses.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "scrollback/scroll_back.h"
#include "services/progress_server.h"
#include "services/usage_log.h"
#include "session/session_commands.h"

namespace {

std::mutex shutdownMutex;

[[noreturn]] void EndInOrder(const int *status, const std::string &why)
{
    // Whoever comes second waits here until the process is gone.
    shutdownMutex.lock();

    SetTextWindow(1, 1, 80, 25);
    GotoXY(1, 25);
    ClearLine();
    GotoXY(1, 24);
    ClosePort();
    if (Config.ScrollBack)
        ScrollBackStop();
    const bool macrosSaved = SaveMacrosAtExit() == 0;
    bool bookSaved = ClosePhoneBook() == 0;
    // StopLog(1) leaves LogEnabled at 1 before the configuration is saved below, so closing the
    // log does not change the saved setting.
    if (Config.LogEnabled)
        StopLog(1);
    SetTextMode(TEXT_MODE_25);
    if (auto stop = ActiveEmulation().Stop)
        stop();
    bool saved = SaveConfigAtExit() == 0;

    SetCursorShape(CURSOR_BLOCK);
    SetTextMode(TEXT_MODE_REMEMBERED);
    SetTextAttr(7);
    ClearWindow();
    // The terminal comes back before printing, so the messages land on the normal screen.
    RestoreTerminal();
    std::printf("\nThank you for using Vantorel Communications\n\n");
    if (!bookSaved)
        std::printf("Could not save the phone book %s: %s\n", Config.PhoneFile, PhoneBookError().c_str());
    if (!saved)
        std::printf("Could not save VR.CFG: %s\n", ConfigError().c_str());
    if (!macrosSaved)
        std::printf("Could not save the macros %s: %s\n", Config.MacroFile, MacroProblem().c_str());
    if (!why.empty())
        std::fprintf(stderr, "%s\n", why.c_str());
    // _exit skips stdio flushing, so every stream is flushed here.
    std::fflush(nullptr);
    CloseProgressPipe();
    // Worker threads may be inside the console or the link: leave without running destructors.
    // Settings that could not be kept make the exit a failure for whoever started us.
    _exit(status != nullptr ? *status : saved ? 0 : 1);
}

} // namespace

void EndWithoutPhoneBook()
{
    std::string why = "Vantorel ends: no dialing directory was loaded (";
    // Without a library message, the reason names the configured file instead.
    why += PhoneBookError().empty() ? std::string(Config.PhoneFile) + " could not be loaded"
                                    : PhoneBookError();
    why += ")";
    ReleasePhoneBook();
    // _exit(-1) is seen by the parent as status 255.
    ShutdownProgram(-1, why);
}

void RestoreTerminal()
{
    ConsoleRestoreTerminal();
}

void ShutdownProgram()
{
    EndInOrder(nullptr, "");
}

void ShutdownProgram(int status, const std::string &why)
{
    EndInOrder(&status, why);
}
