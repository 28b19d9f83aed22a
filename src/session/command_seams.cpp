#include "session/command_seams.h"

#include <string>

#include "screen/console.h"
#include "screen/message_box.h"

CommandSeamTable CommandSeams;

void ShowNotAvailable(const char *what)
{
    const std::string text = std::string(" ") + what + " is not available yet";
    const int width = static_cast<int>(text.size()) + 2;
    OpenMessageBox("Status", 1, width > 62 ? 62 : width);
    ConsolePuts(text.c_str());
    WaitKeyOrTimeout(2);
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
}
