/*
 * Runs Regina REXX scripts inside the program. Each run registers a subcommand environment, the
 * script functions and a system exit, calls RexxStart, and deregisters them afterwards, all
 * between InterruptChainBegin and InterruptChainEnd. The atomic flags running, haltRequested and
 * followUp are shared with other threads: HaltScript and RequestFollowUp set them, and the
 * script-side checks read them. A follow-up request halts the current script, after which
 * RunScript starts the script named in PendingScript.
 */
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "script/rexx_host.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "emulation/terminal_message.h"
#include "platform/interrupt_chain.h"
#include "screen/message_box.h"
#include "screen/term_screen.h"
#include "screen/windows.h"
#include "screen/console.h"
#include "script/script_functions.h"
#include "script/script_seams.h"
#include "services/gates.h"

ScriptSeamSet ScriptSeams;

namespace {

std::atomic<bool> running{false};
std::atomic<bool> haltRequested{false};
std::atomic<bool> followUp{false};

constexpr const char *EnvironmentName = "SubCmdVR";
constexpr const char *ExitName = "VR_Rexx_SIO_Exit";

APIRET APIENTRY SubCommand(PRXSTRING command, PUSHORT flags, PRXSTRING result)
{
    // Pending terminal output is painted before the screen is saved, so the restore brings back
    // what the user last saw.
    TermPaint();
    if (command && command->strlength > 0) {
        std::string text(command->strptr, command->strlength);
        SavedScreen saved;
        SaveScreen(saved);
        // The shell command gets the whole screen, cleared, and the previous screen and text state
        // come back afterwards.
        SetTextWindow(1, 1, 80, Config.ScreenRows);
        ClearWindow();
        if (ScriptSeams.runShell)
            ScriptSeams.runShell(text.c_str());
        RestoreScreen(saved);
    }
    *flags = RXSUBCOM_OK;
    result->strlength = 0;
    return 0;
}

LONG APIENTRY SioExit(LONG function, LONG subfunction, PEXIT parameters)
{
    // Regina puts its own interrupt handler in place as the program starts: from here on it
    // serves the script's thread only.
    if (function == RXINI) {
        InterruptChainAdopt();
        return RXEXIT_NOT_HANDLED;
    }
    if (function != RXSIO || (subfunction != RXSIOSAY && subfunction != RXSIOTRC))
        return RXEXIT_NOT_HANDLED;
    const RXSTRING &s = reinterpret_cast<RXSIOSAY_PARM *>(parameters)->rxsio_string;
    // A null string is treated as empty. SAY and trace lines each end with a newline and carriage
    // return.
    std::string text(s.strptr ? s.strptr : "", s.strptr ? s.strlength : 0);
    text += "\n\r";
    ShowTerminalMessage(text.c_str());
    return RXEXIT_HANDLED;
}

void Register()
{
    RexxRegisterSubcomExe(EnvironmentName, reinterpret_cast<RexxSubcomHandler *>(SubCommand), nullptr);
    for (const ScriptFunction &f : ScriptFunctionList())
        RexxRegisterFunctionExe(f.name, f.handler);
    RexxRegisterExitExe(ExitName, SioExit, nullptr);
}

void Deregister()
{
    for (const ScriptFunction &f : ScriptFunctionList())
        RexxDeregisterFunction(f.name);
    RexxDeregisterSubcom(EnvironmentName, nullptr);
    RexxDeregisterExit(ExitName, nullptr);
}

// Regina reports a missing program only through its return code.
void ReportStartFailure(long rc, const char *script)
{
    // Only code -3 gets a message. Other failures pass silently.
    if (rc == -3) {
        std::string text = std::string("REXX error 3: the script \"") + script + "\" was not found\n\r";
        ShowTerminalMessage(text.c_str());
    }
}

void RunOnce(const char *script, const char *parameters)
{
    ShowStatusText("\xB1 VR \xB1 REXX script is currently running \xB1 Press CTRL-C to halt \xB1",
                   Config.StatusRow);
    // An unknown function is an error, never a program of that name run by the shell. Set
    // once, before the interpreter first reads it.
    static const bool optionsSet = setenv("REGINA_OPTIONS", "NOEXT_COMMANDS_AS_FUNCS", 1) == 0;
    (void)optionsSet;
    InterruptChainBegin();
    Register();
    // Adopted once here and again at RXINI, after the interpreter has replaced the handler.
    InterruptChainAdopt();

    // The same exit handles both SIO and initialisation. The list ends with RXENDLST.
    RXSYSEXIT exits[3];
    exits[0].sysexit_name = const_cast<char *>(ExitName);
    exits[0].sysexit_code = RXSIO;
    exits[1].sysexit_name = const_cast<char *>(ExitName);
    exits[1].sysexit_code = RXINI;
    exits[2].sysexit_name = nullptr;
    exits[2].sysexit_code = RXENDLST;

    std::string argText = parameters ? parameters : "";
    RXSTRING arg;
    arg.strptr = argText.data();
    arg.strlength = argText.size();
    char resultBuf[256];
    RXSTRING result;
    result.strptr = resultBuf;
    result.strlength = sizeof resultBuf;
    short rc = 0;

    running = true;
    haltRequested = false;
    followUp = false;
    const long status = RexxStart(1, &arg, script, nullptr, EnvironmentName, RXCOMMAND, exits, &rc,
                                  &result);
    // When the interpreter returns a result in memory of its own rather than in resultBuf, that
    // memory is freed here.
    if (result.strptr && result.strptr != resultBuf)
        RexxFreeMemory(result.strptr);
    ReportStartFailure(status, script);
    Deregister();
    // Flags are cleared only after deregistering, so ScriptRunning stays true for the whole run.
    running = false;
    haltRequested = false;
    InterruptChainEnd();
    TermPaint();
}

}

void RunScript(const char *script, const char *parameters)
{
    // Scripts never nest. A request while one runs is ignored.
    if (!script || !*script || running.load())
        return;
    // Regina looks in the current directory only for a name with a path.
    std::string name = script;
    if (name.find('/') == std::string::npos)
        name = "./" + name;
    RunOnce(name.c_str(), parameters);
    // RunOnce resets followUp, so chaining continues only while each next script requests it
    // again. PendingScript is copied and cleared first so that script can name another.
    while (followUp.load() && PendingScript[0] != 0) {
        std::string next = PendingScript;
        PendingScript[0] = 0;
        if (next.find('/') == std::string::npos)
            next = "./" + next;
        RunOnce(next.c_str(), "");
    }
    followUp = false;
}

bool HaltScript()
{
    if (!running.load())
        return false;
    // The interpreter thread is interrupted only on the first request of a run. Later calls just
    // report true.
    if (!haltRequested.exchange(true))
        InterruptInterpreterThread();
    return true;
}

bool ScriptRunning()
{
    return running.load();
}

bool ScriptHalting()
{
    return haltRequested.load();
}

void RequestFollowUp()
{
    followUp = true;
    // Setting the halt flag ends the current script so the follow-up can start.
    haltRequested = true;
}

bool ScriptCheckHalt()
{
    if (!haltRequested.load())
        return false;
    // Asks the interpreter to halt every time the flag is seen, until the run ends and clears it.
    RexxSetHalt(0, 0);
    return true;
}
