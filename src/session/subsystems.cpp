/*
 * Holds the one SubsystemTable and the helpers around it: a status box for commands whose entry is
 * empty, and three queries that call their entry when it is set and answer false otherwise.
 */
#include "session/subsystems.h"

#include <string>

#include "screen/console.h"
#include "screen/message_box.h"

SubsystemTable Subsystems;

void ShowNotAvailable(const char *what)
{
    const std::string text = std::string(" ") + what + " is not available yet";
    // The box is two columns wider than the text, up to 62.
    const int width = static_cast<int>(text.size()) + 2;
    OpenMessageBox("Status", 1, width > 62 ? 62 : width);
    ConsolePuts(text.c_str());
    WaitKeyOrTimeout(4);
    CloseMessageBox();
}

bool ScriptHaltRequested()
{
    return Subsystems.scriptHaltRequested ? Subsystems.scriptHaltRequested() : false;
}

bool LearnActive()
{
    return Subsystems.learnActive ? Subsystems.learnActive() : false;
}

bool PrinterEchoOn()
{
    return Subsystems.printerEchoOn ? Subsystems.printerEchoOn() : false;
}
