#include "session/session_commands.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dialer/phone_book.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/ui_config.h"
#include "screen/windows.h"
#include "services/file_text.h"
#include "services/print_target.h"
#include "services/usage_log.h"
#include "services/working_dir.h"
#include "session/session_commands_dir.h"
#include "session/shell.h"
#include "session/shutdown.h"

namespace {

bool SameWord(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

void SetConfigText(char *field, size_t size, const char *text)
{
    std::snprintf(field, size, "%s", text);
}

void ShowStatusBox(int width, const char *text)
{
    OpenMessageBox("Status", 1, width);
    ConsolePuts(text);
    WaitKeyOrTimeout(1);
    CloseMessageBox();
}

// The book is saved before a shell runs, which may change it.
void SavePhoneBookOrSay()
{
    if (SavePhoneBook(Config.PhoneFile) == 0)
        return;
    std::string text = "Phone book not saved: " + PhoneBookError();
    OpenMessageBox("Status", 1, static_cast<int>(text.size()) + 4);
    ConsolePuts(text.c_str());
    WaitKeyOrTimeout(4);
    CloseMessageBox();
}

// The companion editor keeps the tall screen; every other editor gets the 25-line screen.
bool IsCompanionEditor()
{
    return SameWord(Config.EditorCommand, "DOZAZA");
}

std::string CurrentDirectory()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "";
}

void EnterPlainScreen()
{
    SetTextMode(TEXT_MODE_25);
    SetTextWindow(1, 1, 80, 25);
    SetTextAttr(7);
    ClearWindow();
}

void LeavePlainScreen(SavedScreen &saved)
{
    if (Config.ScreenRows > 25)
        SetTextMode(TEXT_MODE_TALL);
    RestoreScreen(saved);
    SetCursorShape(NormalCursorShape());
}

}  // namespace

void StartLog(bool ask)
{
    if (ask) {
        for (;;) {
            if (PromptLine(Config.LogFile, "Log usage to what file or device?", 5) != 0)
                return;
            if (LogOpen(Config.LogFile, "a+"))
                break;
        }
    } else if (!LogOpen(Config.LogFile, "a")) {
        ShowStatusBox(22, "Unable to open log");
        return;
    }
    Config.LogEnabled = 1;
    const int length = static_cast<int>(std::strlen(Config.LogFile)) + 16;
    OpenMessageBox("Status", 1, length > 33 ? 36 : length);
    ConsolePrintf("Log started to %.20s", Config.LogFile);
    LogLine("Logging started");
    WaitKeyOrTimeout(1);
    CloseMessageBox();
}

void StopLog(int newEnabled)
{
    LogLine("Log off");
    LogClose();
    Config.LogEnabled = static_cast<int16_t>(newEnabled);
    ShowStatusBox(14, "Log stopped");
}

void WriteScreenText(FILE *out)
{
    const int rows = std::min<int>(Config.ScreenRows > 0 ? Config.ScreenRows : 25, ConsoleRows());
    for (int row = 1; row <= rows; row++) {
        uint8_t cells[2 * ScreenColumns];
        SaveRect(1, row, ScreenColumns, row, cells);
        char text[ScreenColumns + 1];
        for (int i = 0; i < ScreenColumns; i++)
            text[i] = cells[2 * i] ? static_cast<char>(cells[2 * i]) : ' ';
        int length = ScreenColumns;
        while (length > 0 && text[length - 1] == ' ')
            length--;
        const std::string line = FileText(text, static_cast<size_t>(length));
        std::fwrite(line.data(), 1, line.size(), out);
        // A full row gets no line end: the printer wraps there by itself.
        if (length < ScreenColumns)
            std::fputc('\n', out);
    }
}

void DumpScreen(const char *name)
{
    std::string target;
    if (name && *name) {
        target = name;
        // A name too long for the setting is still dumped to, and not remembered cut short.
        if (target.size() < sizeof Config.DumpFile)
            SetConfigText(Config.DumpFile, sizeof Config.DumpFile, name);
    } else {
        if (PromptLine(Config.DumpFile, "Dump screen to what file or device?", 5) != 0)
            return;
        target = Config.DumpFile;
    }
    // "PRN" and "LPT1"-"LPT3" go to the print spooler; a target that cannot be opened ends
    // the dump quietly.
    PrintTarget out{};
    if (!OpenPrintTarget(target.c_str(), out))
        return;
    LogLine("Screen dump to %s", target.c_str());
    WriteScreenText(out.stream);
    ClosePrintTarget(out);
}

std::string EditorCommandLine(const char *fileName)
{
    std::string editor = Config.EditorCommand;
    if (editor.empty() || SameWord(editor.c_str(), "E") || IsCompanionEditor()) {
        const char *visual = std::getenv("VISUAL");
        const char *plain = std::getenv("EDITOR");
        editor = visual && *visual ? visual : plain && *plain ? plain : "vi";
    }
    // A name from a phone book or a prompt that begins with "-" would be an editor option
    // ("vi -c..." runs commands): give it as a path instead.
    std::string name = fileName ? fileName : "";
    if (!name.empty() && name[0] == '-')
        name = "./" + name;
    return editor + " " + ShellQuote(name.c_str());
}

void EditFile(const char *name)
{
    char asked[66] = "";
    if (!name || !*name) {
        if (PromptLine(asked, "What file do you want to edit?", 5) != 0)
            return;
        name = asked;
    }
    const bool companion = IsCompanionEditor();
    SavedScreen saved;
    SaveScreen(saved);
    if (!companion)
        EnterPlainScreen();

    int status = 0;
    const int started = RunShellCommand(EditorCommandLine(name).c_str(), &status);

    if (companion) {
        RestoreScreen(saved);
    } else {
        LeavePlainScreen(saved);
    }
    // 126 and 127 are the shell's own words for an editor it could not run.
    if (started < 0 || status == 126 || status == 127)
        ShowShellError();
}

void RunDosCommand(const char *word)
{
    // "DOS" then one separator character, then the command.
    const char *command = word && std::strlen(word) > 4 ? word + 4 : "";

    SavePhoneBookOrSay();
    const std::string previous = CurrentDirectory();
    InitWorkingDir();
    if (WorkingDir[0] && chdir(WorkingDir) != 0) {
        // A working directory that has gone: the shell starts where the program is.
    }

    SavedScreen saved;
    SaveScreen(saved);
    SetTextMode(TEXT_MODE_25);
    SetTextWindow(1, 1, 80, 25);
    SetTextBackground(0);
    ClearWindow();

    if (*command) {
        SetTextColor(Config.MessageFg);
        SetTextBackground(Config.TerminalBg);
        ConsolePrintf(">%s", command);
        SetTextAttr(7);
        ConsolePuts("\n\r");
        if (IsDirCommand(command)) {
            ListWorkingDir(HasPageSwitch(command), command);
            SetTextColor(Config.MessageFg);
            SetTextBackground(Config.TerminalBg);
            ConsolePuts("Press any key to return to Vantorel...");
            WaitKeyCode();
        } else {
            // The child's output is on the handed-over terminal: the user reads it there
            // before the session's screen comes back.
            const std::string shown = ">" + std::string(command) + "\n";
            if (RunShellCommandAndPause(command, shown.c_str(),
                                        "\nPress any key to return to Vantorel...") < 0)
                ShowShellError();
        }
    } else {
        SetTextColor(Config.MessageFg);
        SetTextBackground(Config.TerminalBg);
        ConsolePuts("\n\rType exit then press <ENTER> to return to Vantorel\n\r");
        SetTextAttr(7);
        LogLine("Drop to OS/2 executed");
        if (RunInteractiveShell("\nType exit then press <ENTER> to return to Vantorel\n") < 0)
            ShowShellError();
    }

    LeavePlainScreen(saved);
    if (!previous.empty() && chdir(previous.c_str()) != 0) {
        // Nowhere better to go.
    }
    if (OpenPhoneBook() < 0)
        EndWithoutPhoneBook();
}
