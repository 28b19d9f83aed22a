#include "session/shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "config/config_file.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "platform/console_ncurses.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "session/startup_seams.h"
#include "session/usage_log.h"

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
    if (Seams.SaveDialingDirectory)
        Seams.SaveDialingDirectory();
    if (Config.LogEnabled) {
        LogLine("Log off");
        LogClose();
    }
    SetTextMode(TEXT_MODE_25);
    ActiveEmulation().Stop();
    bool saved = SaveConfig() == 0;

    SetCursorShape(CURSOR_BLOCK);
    SetTextMode(TEXT_MODE_REMEMBERED);
    SetTextAttr(7);
    ClearWindow();
    RestoreTerminal();
    std::printf("\nThank you for using Vantorel Communications\n\n");
    if (!saved)
        std::printf("Could not save VR.CFG: %s\n", ConfigError().c_str());
    std::fflush(nullptr);
    // Worker threads may be inside the console or the link: leave without running destructors.
    _exit(0);
}
