/*
 * Carries out command words that are typed, bound to keys or picked from the command menu, and
 * holds CommandTable, the menu's layout of those words. RunCommand upper-cases the word for
 * matching but keeps the text as given for arguments. It saves the bottom screen row, turns
 * HELPSCREEN into the menu's choice, then tests every DispatchTable row in order. A handler may
 * rewrite the word so that a later row runs too, or return ReturnNow to stop at once without
 * putting the bottom row back. The globals carry the session password, the doorway key's name and
 * the last script arguments between commands.
 */
#include "session/commands.h"

#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#include "config/config_file.h"
#include "config/config_record.h"
#include "dialer/dialer_line.h"
#include "dialer/phone_screen.h"
#include "emulation/emulation.h"
#include "files/directory_screen.h"
#include "keys/help_file.h"
#include "keys/key_editors.h"
#include "keys/translate_tables.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/term_screen.h"
#include "screen/windows.h"
#include "scrollback/capture.h"
#include "scrollback/scroll_back.h"
#include "scrollback/scroll_viewer.h"
#include "services/gates.h"
#include "session/command_menu.h"
#include "session/session_commands.h"
#include "session/shutdown.h"
#include "session/script_runner.h"
#include "session/startup.h"
#include "session/wait_text.h"
#include "setup/setup_menus.h"
#include "transfer/xfer_frontend.h"

// Holds at most 24 characters; PASSWORD sends it.
char SessionPassword[25];
char DoorwayKeyName[21];
// Kept between runs, so RUN SCRIPT with a name given reuses the last arguments typed.
char LastScriptArguments[81];

static bool ShowsLog() { return Config.LogEnabled != 0; }
static bool ShowsPrinter() { return PrinterOn(); }
static bool ShowsEcho() { return Config.Echo != 0; }
static bool ShowsScrollBack() { return Config.ScrollBack != 0; }
static bool ShowsXonXoff() { return Config.XonXoff != 0; }
static bool ShowsDoorway() { return Config.Doorway != 0; }
static bool ShowsStatusLine() { return Config.StatusLine != 0; }
static bool ShowsLineFeeds() { return Config.LineFeeds != 0; }
static bool ShowsExtendedRows() { return Config.ExtendedRows != 0; }
static bool ShowsBackspaceIsDel() { return Config.BackspaceIsDel != 0; }

// Items 0-23 form a grid of three columns of eight; 24-28 and 29-33 the two toggle columns.
#define GRID(i) ((i) / 8) * 27 + 1, (i) % 8 + 5
#define LEFT_TOGGLE(i) 1, (i) - 8
#define RIGHT_TOGGLE(i) 42, (i) - 13

// Each entry is label, command word, column, row, and the function that tells the menu whether the
// toggle is on; grid items have none. The index order is what CommandMenuMove's rules assume, and
// "NOTHING" matches no dispatch row.
const CommandMenuItem CommandTable[CommandMenuCount] = {
    {"Phone book", "DIALER", GRID(0), nullptr},
    {"Clear screen", "CLRSCR", GRID(1), nullptr},
    {"Scroll back", "SCROLL-BACK", GRID(2), nullptr},
    {"Capture", "CAPTURE", GRID(3), nullptr},
    {"Dump screen", "DUMP SCREEN", GRID(4), nullptr},
    {"ANSI color", "SEND ANSI", GRID(5), nullptr},
    {"Hang-up", "HANG-UP", GRID(6), nullptr},
    {"Exit", "EXIT", GRID(7), nullptr},
    {"Configuration", "CONFIG", GRID(8), nullptr},
    {"Port setup", "PORTCONFIG", GRID(9), nullptr},
    {"Macros", "MACROCONFIG", GRID(10), nullptr},
    {"X-late tables", "XLATETABLES", GRID(11), nullptr},
    {"Config keys", "KEYCONFIG", GRID(12), nullptr},
    {"Emulation", "CONFIGEMU", GRID(13), nullptr},
    {"Run script", "RUN SCRIPT", GRID(14), nullptr},
    {"Learn script", "LEARN SCRIPT", GRID(15), nullptr},
    {"Send files", "SEND FILES", GRID(16), nullptr},
    {"Receive files", "RECEIVE FILES", GRID(17), nullptr},
    {"OS/2 shell", "DOS", GRID(18), nullptr},
    {"Change drive", "CHANGE DRIVE", GRID(19), nullptr},
    {"Change dir", "CHANGE DIR", GRID(20), nullptr},
    {"", "NOTHING", GRID(21), nullptr},
    {"Directory", "DOS:DIR /P", GRID(22), nullptr},
    {"View file", "VIEW FILE", GRID(23), nullptr},
    {"Log", "LOG", LEFT_TOGGLE(24), ShowsLog},
    {"Printer", "PRINTER", LEFT_TOGGLE(25), ShowsPrinter},
    {"Echo", "ECHO", LEFT_TOGGLE(26), ShowsEcho},
    {"Scroll-back", "SCROLL-BAK", LEFT_TOGGLE(27), ShowsScrollBack},
    {"Xon/Xoff", "XFLOW", LEFT_TOGGLE(28), ShowsXonXoff},
    {"Doorway", "DOORWAY", RIGHT_TOGGLE(29), ShowsDoorway},
    {"Status Line", "STATUS", RIGHT_TOGGLE(30), ShowsStatusLine},
    {"Linefeeds", "LINEFEEDS", RIGHT_TOGGLE(31), ShowsLineFeeds},
    {"50 lines", "LINES", RIGHT_TOGGLE(32), ShowsExtendedRows},
    {"Backspace=DEL", "BSISDEL", RIGHT_TOGGLE(33), ShowsBackspaceIsDel},
};

#undef GRID
#undef LEFT_TOGGLE
#undef RIGHT_TOGGLE

namespace {

// The word being carried out: upper-cased for the tests, and the text as given, whose
// arguments (script names, shell commands) keep their case on a case-sensitive system.
struct CommandRun {
    std::string word;
    std::string given;
};

enum class After { Continue, ReturnNow };

struct CommandRow {
    const char *word;
    // A prefix row matches any word that starts with its text, so an argument may follow; other
    // rows need the whole word.
    bool prefix;
    After (*run)(CommandRun &);
};

std::string Upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string ArgumentOf(const CommandRun &cmd, size_t from)
{
    // from is an index into the given text; past its end the argument is empty.
    return cmd.given.size() > from ? cmd.given.substr(from) : std::string();
}

int HelpRow()
{
    // A status row of 0 means the last screen row.
    return Config.StatusRow > 0 ? Config.StatusRow : Config.ScreenRows;
}

void StatusBox(int width, const char *text, const char *value)
{
    OpenMessageBox("Status", 1, width);
    ConsolePuts(text);
    ConsolePuts(value);
    WaitKeyOrTimeout(1);
    CloseMessageBox();
}

const char *OnOff(int flag)
{
    return flag ? "on" : "off";
}

// "ON" sets the flag off (and "OFF" on) so that the toggle that follows yields what was asked.
void PresetForToggle(const CommandRun &cmd, size_t argumentStart, int16_t &flag)
{
    // Worked example: "ECHO ON" with argumentStart 5 gives "ON", so Echo is set to 0 and
    // EchoCommand's toggle makes it 1. Any other argument, or none, leaves the flag alone, and the
    // command just flips it.
    if (cmd.word.size() <= argumentStart)
        return;
    const std::string arg = cmd.word.substr(argumentStart);
    if (arg == "ON")
        flag = 0;
    else if (arg == "OFF")
        flag = 1;
}

void RebuildTerminal(int rows)
{
    // The whole rebuild runs while hold is alive; hold ends when the function returns.
    TermWriterHold hold;
    TermFree();
    TermInit(rows);
    TermSetFg(Config.TerminalFg);
    TermSetBg(Config.TerminalBg);
    TermClear();
}

void ApplyTextWindow(int rows)
{
    SetTextWindow(1, 1, 80, rows);
}

void ReopenPort()
{
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
    FlushPort();
    // Flow control is set from Config.XonXoff after the open and the flush.
    SetXonXoff(Config.XonXoff);
}

After RunScriptCommand(CommandRun &cmd)
{
    char script[81] = "";
    // "RUN SCRIPT" plus its separator is 11 characters, so a word of 12 or more carries a file
    // name from index 11 of the given text, with its case kept. A shorter word prompts for the
    // name and then the arguments, and a cancelled prompt returns ReturnNow.
    if (cmd.word.size() < 12) {
        ShowStatusText("\xB1 Type the full script file name to run                 \xB1 ESC to abort script \xB1",
                       HelpRow());
        if (PromptLine(script, "Script to run", 10) != 0)
            return After::ReturnNow;
        ShowStatusText("\xB1 Type a parameter string for this script, or ENTER     \xB1 ESC to abort script \xB1",
                       HelpRow());
        if (PromptLine(LastScriptArguments, "Script parameter", 10) != 0)
            return After::ReturnNow;
    } else {
        // script starts zeroed and at most 80 characters are copied, so it stays terminated;
        // LastScriptArguments is reused unchanged.
        std::strncpy(script, ArgumentOf(cmd, 11).c_str(), sizeof script - 1);
    }
    ScriptRunner.run(script, LastScriptArguments);
    return After::Continue;
}

After LearnScriptCommand(CommandRun &)
{
    // The command toggles. While learning it stops; otherwise it asks again until learnStart
    // accepts a non-empty name, or the prompt is cancelled.
    if (ScriptRunner.learning()) {
        ScriptRunner.learnStop();
        return After::Continue;
    }
    ShowStatusText("\xB1 Type the full script file name to learn               \xB1 ESC to abort script \xB1",
                   HelpRow());
    char name[81] = "";
    for (;;) {
        if (PromptLine(name, "Script to learn", 10) != 0)
            return After::ReturnNow;
        if (name[0] != 0 && ScriptRunner.learnStart(name) == 0)
            break;
    }
    RecentCharsClear();
    return After::Continue;
}

After PasswordCommand(CommandRun &)
{
    SendPaced(SessionPassword);
    // The password is followed by a carriage return.
    SendByte(13);
    return After::Continue;
}

After ChangeDirCommand(CommandRun &)
{
    DirectoryScreen();
    return After::Continue;
}

After ChangeDriveCommand(CommandRun &)
{
    DriveChooser();
    return After::Continue;
}

After ViewFileCommand(CommandRun &)
{
    EditFile("");
    return After::Continue;
}

After SendAnsiCommand(CommandRun &)
{
    ::SendAnsiCommand();
    return After::Continue;
}

After LogCommand(CommandRun &)
{
    if (Config.LogEnabled)
        StopLog(0);
    else
        StartLog(true);
    return After::Continue;
}

After SendBreakCommand(CommandRun &)
{
    OpenMessageBox("BREAK", 1, 25);
    SendBreak();
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

After PrinterCommand(CommandRun &)
{
    PrinterEcho(-1);
    return After::Continue;
}

After CaptureCommand(CommandRun &)
{
    (void)CaptureControl(nullptr);
    return After::Continue;
}

After DumpScreenCommand(CommandRun &)
{
    DumpScreen(nullptr);
    return After::Continue;
}

enum : int { HangUpWaitMs = 1000 };

After HangUpCommand(CommandRun &)
{
    // Port 9 is handled as a pipe: with bit 0x80 of the modem status set it hangs up, otherwise it
    // reopens the port.
    if (Config.Port == 9) {
        OpenMessageBox("Pipe status", 1, 32);
        if (GetModemStatus() & 0x80) {
            ConsolePuts("Disconnecting pipe...");
            (void)HangUp();
        } else {
            ConsolePuts("Attempting to connect pipe...");
            ReopenPort();
        }
    } else {
        // On other ports the modem's hang-up string is sent only when HangUp returns 0, and only
        // within HangUpWaitMs (1000 ms).
        OpenMessageBox("Hanging up...", 1, 32);
        ConsolePuts("Disconnecting the session...");
        // A line whose far end stopped reading cannot take the modem's hang-up command; it is
        // given up after a while rather than keeping the keyboard.
        if (HangUp() == 0)
            (void)SendPacedWithin(Config.ModemHangup, HangUpWaitMs);
    }
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

After DoorwayCommand(CommandRun &)
{
    Config.Doorway = !Config.Doorway;
    StatusBox(25, " Doorway is now ", OnOff(Config.Doorway));
    // At most 20 characters are copied, and the last byte of the static array is never written, so
    // it stays terminated.
    std::strncpy(DoorwayKeyName, KeyForCommand("DOORWAY").c_str(), sizeof DoorwayKeyName - 1);
    return After::Continue;
}

After StatusCommand(CommandRun &)
{
    Config.StatusLine = !Config.StatusLine;
    // The status line takes one row from the terminal: 25 screen rows with the status line on
    // leave 24. ReturnNow skips restoring the saved bottom row, which now belongs to the new
    // layout.
    const int rows = Config.ScreenRows - Config.StatusLine;
    ApplyTextWindow(rows);
    ClearWindow();
    RebuildTerminal(rows);
    return After::ReturnNow;
}

After ReceiveFilesCommand(CommandRun &)
{
    ReceiveMenu();
    return After::Continue;
}

After SendFilesCommand(CommandRun &)
{
    SendMenu();
    return After::Continue;
}

After DialerCommand(CommandRun &)
{
    (void)PhoneBookScreen();
    // A script left by the phone book is copied, forced to end within its buffer, and cleared
    // before it runs, so it runs once and with no arguments.
    if (PendingScript[0] != 0) {
        char script[sizeof PendingScript];
        std::memcpy(script, PendingScript, sizeof script);
        script[sizeof script - 1] = 0;
        PendingScript[0] = 0;
        ScriptRunner.run(script, "");
    }
    return After::Continue;
}

After ScrollBakCommand(CommandRun &)
{
    // The buffer is stopped or started first; the flag follows.
    if (Config.ScrollBack) {
        ScrollBackStop();
        Config.ScrollBack = 0;
    } else {
        ScrollBackStart();
        Config.ScrollBack = 1;
    }
    StatusBox(25, " Scroll-Back is now ", OnOff(Config.ScrollBack));
    return After::Continue;
}

After ScrollBackCommand(CommandRun &)
{
    ScrollBackViewer();
    return After::Continue;
}

After LinesCommand(CommandRun &cmd)
{
    // Only the word is rewritten. EGA43 and CGA25 come later in DispatchTable, so the loop goes on
    // into one of them; with extended rows on it picks 25 rows.
    cmd.word = Config.ExtendedRows ? "CGA25" : "EGA43";
    cmd.given = cmd.word;
    return After::Continue;
}

After BackspaceIsDelCommand(CommandRun &)
{
    const char *shown;
    // The table follows the state before the flip. When BackspaceIsDel is on, byte 8 goes out as 8
    // again and the box says BS; when it is off, byte 8 goes out as 127.
    if (Config.BackspaceIsDel) {
        OutputTranslateTable[8] = 8;
        shown = "BS";
    } else {
        OutputTranslateTable[8] = 127;
        shown = "DEL";
    }
    OpenMessageBox("Status", 1, 23);
    ConsolePuts(" Backspace is now ");
    ConsolePuts(shown);
    SaveTranslateTable(TRANSLATE_OUTPUT);
    Config.BackspaceIsDel = !Config.BackspaceIsDel;
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

void SwitchRows(int rows)
{
    // Terminal rows are the screen rows less one when the status line is shown.
    const int termRows = rows - Config.StatusLine;
    ApplyTextWindow(termRows);
    SetCursorShape(NormalCursorShape());
    RebuildTerminal(termRows);
}

After Ega43Command(CommandRun &)
{
    SetTextMode(TEXT_MODE_TALL);
    const int r = ConsoleRows();
    // ExtendedRows takes the real row count, so it reads nonzero for LINES and for the toggle
    // display; StatusRow changes only when it was nonzero.
    Config.ExtendedRows = static_cast<int16_t>(r);
    Config.ScreenRows = static_cast<int16_t>(r);
    if (Config.StatusRow != 0)
        Config.StatusRow = static_cast<int16_t>(r);
    SwitchRows(r);
    return After::Continue;
}

After Cga25Command(CommandRun &)
{
    SetTextMode(TEXT_MODE_25);
    SetCursorShape(CURSOR_BLOCK);
    Config.ExtendedRows = 0;
    Config.ScreenRows = 25;
    Config.StatusRow = 25;
    SwitchRows(25);
    return After::Continue;
}

After ExitCommand(CommandRun &)
{
    OpenMessageBox("Exit Vantorel", 3, 40);
    ConsolePuts("\n\r Are you sure you want to exit? ");
    for (;;) {
        // Y or Enter confirms and N declines; any other key is ignored and the question stays
        // open. After N, a 300 ms pause leaves the answer on screen before the box closes.
        const int c = std::toupper(WaitKeyCode() & 0xFF);
        if (c == 'Y' || c == 13) {
            ConsolePuts("Yes\n\r");
            SleepMs(300);
            CloseMessageBox();
            ShutdownProgram();
        }
        if (c == 'N') {
            ConsolePuts("No\n\r");
            SleepMs(300);
            CloseMessageBox();
            return After::Continue;
        }
    }
}

After EchoCommand(CommandRun &cmd)
{
    OpenMessageBox("Status", 1, 32);
    // The argument starts after "ECHO " at index 5, so "ECHO OFF" ends with echo off.
    PresetForToggle(cmd, 5, Config.Echo);
    Config.Echo = !Config.Echo;
    ConsolePuts(" ECHO is now ");
    ConsolePuts(Config.Echo ? "on [Half DupleX]" : "off [Full DupleX]");
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

After LineFeedsCommand(CommandRun &cmd)
{
    OpenMessageBox("Status", 1, 25);
    // "LINEFEEDS " is 10 characters, so the argument starts at index 10.
    PresetForToggle(cmd, 10, Config.LineFeeds);
    Config.LineFeeds = !Config.LineFeeds;
    ConsolePuts(" LINEFEEDS are now ");
    ConsolePuts(OnOff(Config.LineFeeds));
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

// The allocator's view of the heap: glibc keeps no walkable block list, so the main arena's
// used and free space and the separately mapped blocks stand in for the blocks.
After HeapWalkCommand(CommandRun &)
{
    // The heap's start is taken as the current break minus the arena size, and the free line's
    // address as the break less the free bytes. Mapped blocks appear as one line with a null
    // address and their total size. malloc_trim(0) then returns free memory to the system.
    const struct mallinfo2 info = mallinfo2();
    const char *heapEnd = static_cast<const char *>(sbrk(0));
    const void *heapStart = heapEnd - info.arena;
    ConsolePuts("Addr        Size   Status\n\r");
    ConsolePuts("----        ----   ------\n\r");
    ConsolePrintf("%p %7u    %s\n\r", heapStart, static_cast<unsigned>(info.uordblks), "used");
    ConsolePrintf("%p %7u    %s\n\r", static_cast<const void *>(heapEnd - info.fordblks),
                  static_cast<unsigned>(info.fordblks), "free");
    if (info.hblks > 0)
        ConsolePrintf("%p %7u    %s\n\r", static_cast<const void *>(nullptr), static_cast<unsigned>(info.hblkhd),
                      "used");
    ConsolePrintf("TOTAL BYTES: %ld\n\r\n\r", static_cast<long>(info.uordblks + info.fordblks + info.hblkhd));
    malloc_trim(0);
    return After::Continue;
}

// The network modem on the pipe learns of an emulation chosen while no call is up, so that a
// number dialed by hand in the terminal gives the host the right terminal type. The receive
// thread is held meanwhile, so the modem's answer is taken here and never drawn. During a
// call the command would reach the host as data: then the next dial tells the modem.
namespace {

void TellModemEmulationOffline()
{
    // Returns unless the port is a pipe, the pipe is up, and bit 0x80 of the modem status is
    // clear.
    if (!CommPort.IsPipe.load() || !CommPort.PipeUp.load() || (GetModemStatus() & 0x80))
        return;
    // The receive gate stays held for the exchange with the modem and is released when hold leaves
    // scope.
    GateHold hold(GATE_RECEIVE);
    DialerTellEmulation(Config.Emulation);
}

}  // namespace

After ConfigEmuCommand(CommandRun &cmd)
{
    // The old emulation is kept so the modem is told only on a change.
    const int16_t before = Config.Emulation;
    EmulationMenu();
    {
        TermWriterHold hold;
        SelectEmulation(Config.Emulation);
    }
    if (Config.Emulation != before)
        TellModemEmulationOffline();
    const int rows = Config.ScreenRows - Config.StatusLine;
    ApplyTextWindow(rows);
    RebuildTerminal(rows);
    // The remote-control emulation uses the XON and XOFF characters itself.
    if (Config.XonXoff == 1 && Config.Emulation == 2) {
        // Rewriting to XFLOW runs the later XFLOW row with no argument, which flips XON/XOFF from
        // 1 to 0.
        cmd.word = "XFLOW";
        cmd.given = cmd.word;
    }
    return After::Continue;
}

After XflowCommand(CommandRun &cmd)
{
    OpenMessageBox("Status", 1, 35);
    PresetForToggle(cmd, 6, Config.XonXoff);
    Config.XonXoff = !Config.XonXoff;
    SetXonXoff(Config.XonXoff);
    ConsolePuts(" XON/XOFF flow contol is now ");
    ConsolePuts(OnOff(Config.XonXoff));
    WaitKeyOrTimeout(1);
    CloseMessageBox();
    return After::Continue;
}

After ConfigCommand(CommandRun &)
{
    // The old values are kept because LoadConfig overwrites Config.
    const int16_t statusLine = Config.StatusLine, emulation = Config.Emulation;
    int linesChanged = 0;
    if (!ConfigExists())
        (void)RunFirstRunSetup();
    else
        linesChanged = SetupMenu();
    if (LoadConfig() != 0)
        ShowStatusText(("\xB1 " + ConfigError()).c_str(), HelpRow());
    // The nested RunCommand switches the row count through LINES, saving and restoring the bottom
    // row on its own.
    if (linesChanged)
        RunCommand("LINES");
    if (Config.StatusLine != statusLine) {
        // The old value is put back first, so that STATUS, which flips it, ends at the loaded
        // value and rebuilds the windows. Example: old 0 and loaded 1 is set to 0, and STATUS
        // makes it 1.
        Config.StatusLine = statusLine;
        RunCommand("STATUS");
    }
    // After setup, the port, both translate tables and the emulation are taken again from the
    // reloaded Config.
    ReopenPort();
    LoadTranslateTable(TRANSLATE_INPUT);
    LoadTranslateTable(TRANSLATE_OUTPUT);
    {
        TermWriterHold hold;
        SelectEmulation(Config.Emulation);
        TermClear();
    }
    if (Config.Emulation != emulation)
        TellModemEmulationOffline();
    return After::Continue;
}

After ClrscrCommand(CommandRun &)
{
    TermWriterHold hold;
    TermSetFg(Config.TerminalFg);
    TermSetBg(Config.TerminalBg);
    TermClear();
    return After::Continue;
}

After PortConfigCommand(CommandRun &)
{
    PortMenu();
    ReopenPort();
    return After::Continue;
}

After KeyConfigCommand(CommandRun &)
{
    KeyboardMenu();
    LoadTranslateTable(TRANSLATE_INPUT);
    LoadTranslateTable(TRANSLATE_OUTPUT);
    return After::Continue;
}

After MacroConfigCommand(CommandRun &)
{
    MacroEditor();
    return After::Continue;
}

After DosCommand(CommandRun &cmd)
{
    // "DOS" alone opens the shell; "DOS:DIR /P" runs one command (after one separator).
    RunDosCommand(cmd.given.c_str());
    // The text as given is passed on, so a shell command keeps its case.
    return After::Continue;
}

// Every row is tested in this order; a command that rewrites the word ("LINES",
// "CONFIGEMU") leads into a later row.
const CommandRow DispatchTable[] = {
    {"RUN SCRIPT", true, RunScriptCommand},
    {"LEARN SCRIPT", false, LearnScriptCommand},
    {"PASSWORD", false, PasswordCommand},
    {"CHANGE DIR", false, ChangeDirCommand},
    {"CHANGE DRIVE", false, ChangeDriveCommand},
    {"VIEW FILE", false, ViewFileCommand},
    {"SEND ANSI", false, SendAnsiCommand},
    {"LOG", false, LogCommand},
    {"SEND BREAK", false, SendBreakCommand},
    {"PRINTER", false, PrinterCommand},
    {"CAPTURE", false, CaptureCommand},
    {"DUMP SCREEN", false, DumpScreenCommand},
    {"HANG-UP", false, HangUpCommand},
    {"DOORWAY", false, DoorwayCommand},
    {"STATUS", false, StatusCommand},
    {"RECEIVE FILES", false, ReceiveFilesCommand},
    {"SEND FILES", false, SendFilesCommand},
    {"DIALER", false, DialerCommand},
    {"SCROLL-BAK", false, ScrollBakCommand},
    {"SCROLL-BACK", false, ScrollBackCommand},
    {"LINES", false, LinesCommand},
    {"BSISDEL", false, BackspaceIsDelCommand},
    {"EGA43", false, Ega43Command},
    {"CGA25", false, Cga25Command},
    {"EXIT", false, ExitCommand},
    {"ECHO", true, EchoCommand},
    {"LINEFEEDS", true, LineFeedsCommand},
    {"HEAPWALK", false, HeapWalkCommand},
    {"CONFIGEMU", false, ConfigEmuCommand},
    {"XFLOW", true, XflowCommand},
    {"CONFIG", false, ConfigCommand},
    {"CLRSCR", false, ClrscrCommand},
    {"PORTCONFIG", false, PortConfigCommand},
    {"KEYCONFIG", false, KeyConfigCommand},
    {"XLATETABLES", false, KeyConfigCommand},
    {"MACROCONFIG", false, MacroConfigCommand},
    {"DOS", true, DosCommand},
};

bool Matches(const CommandRow &row, const std::string &word)
{
    // A prefix row compares only its own length: "XFLOW ON" matches "XFLOW", and "DOS:DIR /P"
    // matches "DOS". Rows that share a start, such as "CONFIG" and "CONFIGEMU", or "SCROLL-BAK"
    // and "SCROLL-BACK", are exact, so none shadows another.
    return row.prefix ? word.compare(0, std::strlen(row.word), row.word) == 0 : word == row.word;
}

}  // namespace

void RunCommand(const char *word)
{
    CommandRun cmd;
    cmd.given = word ? word : "";
    cmd.word = Upper(cmd.given);

    // The bottom row is put back afterwards: commands draw their boxes and prompts over it.
    const int savedRowsCount = Config.ScreenRows;
    // The bottom row is the configured screen-row count when it lies within the console, else the
    // console's last row. bottomRow takes its 80 columns in 160 bytes.
    const int bottom = savedRowsCount >= 1 && savedRowsCount <= ConsoleRows() ? savedRowsCount : ConsoleRows();
    uint8_t bottomRow[160];
    SaveRect(1, bottom, 80, bottom, bottomRow);

    // The menu's word replaces both texts. An empty choice, or "NOTHING", matches no row, so only
    // the bottom row is restored.
    if (cmd.word == "HELPSCREEN") {
        char chosen[32];
        CommandMenu(chosen);
        cmd.given = chosen;
        cmd.word = chosen;
    }

    // Every row is tried, not just the first match, so a word rewritten by a handler is caught
    // further down.
    for (const CommandRow &row : DispatchTable) {
        if (!Matches(row, cmd.word))
            continue;
        // ReturnNow leaves without restoring the bottom row.
        if (row.run(cmd) == After::ReturnNow)
            return;
    }

    // After a change of the screen mode the old bottom row belongs to the terminal area.
    if (Config.ScreenRows == savedRowsCount)
        RestoreRect(1, bottom, 80, bottom, bottomRow);
}
