/*
 * Holds the global CommandSeams table and the helpers that commands use when a provider may be
 * missing: a "not available" box, and three queries that answer false while their member is empty.
 * ConnectCommandSeams wires the keyboard loop, the phone book, the dialer's password hand-off, and
 * start-up's script and scroll-back services into the seam tables. It fills only empty members, so
 * a provider set earlier stays; setSessionPassword is the one member it sets every time.
 */
#include "session/command_seams.h"

#include <cstdio>
#include <string>

#include "screen/console.h"
#include "dialer/dialer_seams.h"
#include "dialer/phone_screen.h"
#include "keys/help_file.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "screen/message_box.h"
#include "session/commands.h"
#include "session/keyboard_loop.h"
#if __has_include("session/receive_path.h")
#include "session/receive_path.h"
#endif
#include "session/session_commands.h"
#include "session/startup_seams.h"
#include "session/wait_text.h"

CommandSeamTable CommandSeams;

void ShowNotAvailable(const char *what)
{
    const std::string text = std::string(" ") + what + " is not available yet";
    // The box is two columns wider than the text, at most 62. For example, " Scripts is not
    // available yet" is 29 characters, giving a width of 31.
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
    // The keyboard loop and its hooks in the session's threads.
    if (!Seams.HandleKey)
        Seams.HandleKey = HandleKey;
    if (!Seams.KeyNameForCommand)
        Seams.KeyNameForCommand = KeyNameForCommand;
#if __has_include("session/receive_path.h")
    SetReceiveHook(HOOK_WAIT_FOR_TEXT, MatchText);
    // Each received byte is mapped through the input table, keeping the low eight bits of its
    // entry.
    InputTranslate = [](uint8_t b) { return static_cast<uint8_t>(InputTranslateTable[b] & 0xFF); };
#endif

    // The phone book and what the dialer leaves for the commands.
    if (!CommandSeams.phoneBookScreen)
        CommandSeams.phoneBookScreen = [] { (void)PhoneBookScreen(); };
    if (!DialerSeams.editFile)
        DialerSeams.editFile = [](const char *file) { EditFile(file); };
    // A null password clears SessionPassword, and one longer than 24 characters is cut.
    DialerSeams.setSessionPassword = [](const char *password) {
        std::snprintf(SessionPassword, sizeof SessionPassword, "%s", password ? password : "");
    };

    // Subsystems that plug into start-up serve the commands too.
    if (Seams.RunScript && !CommandSeams.runScript)
        CommandSeams.runScript = Seams.RunScript;
    if (Seams.StartScrollBack && !CommandSeams.scrollBackStart)
        CommandSeams.scrollBackStart = Seams.StartScrollBack;
    if (Seams.StopScrollBack && !CommandSeams.scrollBackStop)
        CommandSeams.scrollBackStop = Seams.StopScrollBack;
}
