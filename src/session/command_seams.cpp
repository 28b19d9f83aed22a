#include "session/command_seams.h"

#include <string>

#include "screen/console.h"
#include "keys/macro_table.h"
#include "screen/message_box.h"
#include "session/startup_seams.h"

CommandSeamTable CommandSeams;

void ShowNotAvailable(const char *what)
{
    const std::string text = std::string(" ") + what + " is not available yet";
    const int width = static_cast<int>(text.size()) + 2;
    OpenMessageBox("Status", 1, width > 62 ? 62 : width);
    ConsolePuts(text.c_str());
    WaitKeyOrTimeout(4);
    CloseMessageBox();
}

bool ScriptHaltRequested()
{
    return CommandSeams.scriptHaltRequested ? CommandSeams.scriptHaltRequested() : false;
}

bool LearnActive()
{
    return CommandSeams.learnActive ? CommandSeams.learnActive() : false;
}

bool PrinterEchoOn()
{
    return CommandSeams.printerEchoOn ? CommandSeams.printerEchoOn() : false;
}

void ConnectCommandSeams()
{
    // Subsystems that plug into start-up serve the commands too.
    if (Seams.PhoneBookScreen && !CommandSeams.phoneBookScreen)
        CommandSeams.phoneBookScreen = Seams.PhoneBookScreen;
    if (Seams.RunScript && !CommandSeams.runScript)
        CommandSeams.runScript = Seams.RunScript;
    if (Seams.StartScrollBack && !CommandSeams.scrollBackStart)
        CommandSeams.scrollBackStart = Seams.StartScrollBack;
    if (Seams.StopScrollBack && !CommandSeams.scrollBackStop)
        CommandSeams.scrollBackStop = Seams.StopScrollBack;
    if (Seams.SaveMacros && !MacroSeams.saveMacros)
        MacroSeams.saveMacros = [] { Seams.SaveMacros(); return 0; };
}
