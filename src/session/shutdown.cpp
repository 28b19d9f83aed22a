#include "session/shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "config/config_file.h"
#include "config/config_record.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "platform/console_ncurses.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "services/usage_log.h"
#include "session/session_commands.h"
#include "session/startup_seams.h"

namespace {
std::mutex shutdownMutex;
}

void RestoreTerminal()
{
    ConsoleRestoreTerminal();
}

void ShutdownProgram()
{
    // Whoever comes second waits here until the process is gone.
    shutdownMutex.lock();

    SetTextWindow(1, 1, 80, 25);
    GotoXY(1, 25);
    ClearLine();
    GotoXY(1, 24);
    ClosePort();
    if (Config.ScrollBack && Seams.StopScrollBack)
        Seams.StopScrollBack();
    if (Seams.SaveMacros)
        Seams.SaveMacros();
    bool bookSaved = ClosePhoneBook() == 0;
    if (Config.LogEnabled)
        StopLog(1);
    SetTextMode(TEXT_MODE_25);
    if (auto stop = ActiveEmulation().Stop)
        stop();
    bool saved = SaveConfig() == 0;

    SetCursorShape(CURSOR_BLOCK);
    SetTextMode(TEXT_MODE_REMEMBERED);
    SetTextAttr(7);
    ClearWindow();
    RestoreTerminal();
    std::printf("\nThank you for using Vantorel Communications\n\n");
    if (!bookSaved)
        std::printf("Could not save the phone book %s: %s\n", Config.PhoneFile, PhoneBookError().c_str());
    if (!saved)
        std::printf("Could not save VR.CFG: %s\n", ConfigError().c_str());
    std::fflush(nullptr);
    // Worker threads may be inside the console or the link: leave without running destructors.
    // Settings that could not be kept make the exit a failure for whoever started us.
    _exit(saved ? 0 : 1);
}
