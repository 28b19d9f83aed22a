/*
 * Runs the user's shell as a child process on the terminal. Each public entry point builds argv
 * from ShellProgram and passes through RunOnHandedOverTerminal. That function saves the directory,
 * suspends the console, optionally says text and waits for a key, then resumes and returns to the
 * directory. ShellSay and ShellWaitKey are pointers, so replacing them changes how all three entry
 * points speak and wait.
 */
#include "session/shell.h"

#include <climits>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "platform/process/child_on_terminal.h"
#include "screen/console.h"
#include "screen/ui_config.h"
#include "screen/windows.h"

void (*ShellSay)(const char *text) = TerminalSay;
void (*ShellWaitKey)() = TerminalWaitKey;

namespace {

std::string CurrentDirectory()
{
    char path[PATH_MAX];
    // Gives an empty string when getcwd fails, and then no chdir is attempted afterwards.
    return getcwd(path, sizeof path) ? path : "";
}

// The console gives the terminal to the child and takes it back, with the directory kept.
int RunOnHandedOverTerminal(const char *const argv[], const char *before, const char *after,
                            int *exitStatus)
{
    const std::string directory = CurrentDirectory();
    ConsoleSuspend();
    if (before)
        ShellSay(before);
    const int status = RunChildProcess(argv);
    // The pause after the child happens only when the child was started. A failed start skips it.
    if (after && status >= 0) {
        ShellSay(after);
        ShellWaitKey();
    }
    ConsoleResume();
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        // The directory went away while the child ran; stay where we are.
    }
    if (exitStatus)
        *exitStatus = status;
    // A negative status means the child never started. Any exit code of a child that did run gives
    // 0 here and reaches the caller only through exitStatus.
    return status < 0 ? -1 : 0;
}

// Bytes of stack left below the caller, for the "Shell Error" window.
unsigned long FreeStackBytes()
{
    pthread_attr_t attr;
    void *base = nullptr;
    size_t size = 0;
    // On failure the window reports 0K.
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    char here;
    const auto low = reinterpret_cast<uintptr_t>(base);
    const auto at = reinterpret_cast<uintptr_t>(&here);
    // This is the distance from the stack's lowest address to a local of this frame, and 0 if the
    // local lies at or below it.
    return at > low ? static_cast<unsigned long>(at - low) : 0;
}

}  // namespace

std::string ShellProgram()
{
    // COMSPEC is checked first, so it wins over SHELL, and set-but-empty values are skipped.
    for (const char *name : {"COMSPEC", "SHELL"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "/bin/sh";
}

int RunShellCommand(const char *command, int *exitStatus)
{
    const std::string shell = ShellProgram();
    // A null command runs the shell with an empty "-c" string.
    const char *const argv[] = {shell.c_str(), "-c", command ? command : "", nullptr};
    return RunOnHandedOverTerminal(argv, nullptr, nullptr, exitStatus);
}

int RunShellCommandAndPause(const char *command, const char *before, const char *after,
                            int *exitStatus)
{
    const std::string shell = ShellProgram();
    const char *const argv[] = {shell.c_str(), "-c", command ? command : "", nullptr};
    return RunOnHandedOverTerminal(argv, before, after, exitStatus);
}

int RunInteractiveShell(const char *before)
{
    const std::string shell = ShellProgram();
    const char *const argv[] = {shell.c_str(), nullptr};
    return RunOnHandedOverTerminal(argv, before, nullptr, nullptr);
}

void ShowShellError()
{
    OpenWindow(1, 6, 65, 15, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "Shell Error", 1);
    ClearWindow();
    ConsolePuts(" An error has occured while shelling to DOS!\n\r");
    ConsolePuts(" Make sure COMMAND.COM is in the path or Vantorel directory\n\r");
    ConsolePuts(" and that you have enough memory to load DOS. (At least 80k)\n\r\n\r");
    // Bytes are shown in whole KiB, rounded down.
    ConsolePrintf(" You currently have %luK RAM available to load DOS or an\n\r",
                  FreeStackBytes() / 1024);
    ConsolePuts(" an external protocol.\n\r\n\r");
    ConsolePuts(" Press any key...");
    WaitKeyCode();
    CloseWindow();
}
