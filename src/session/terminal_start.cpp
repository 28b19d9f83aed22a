// The terminal start screen: banner, opening the link, the online question, modem set-up.
#include <cctype>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "keys/help_file.h"
#include "platform/thread/sync.h"
#include "platform/serial/serial.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/term_screen.h"
#include "scrollback/scroll_back.h"
#include "session/session_commands.h"
#include "session/startup.h"
#include "session/version.h"

char FirstRunPermanentInit[256] = "";

namespace {

constexpr int PipePort = 9;

// Asks on the console until Y or N; echoes the answer, pauses, and wipes the two lines.
bool AskYesNo(const char *question)
{
    int col, row;
    {
        TermWriterHold hold;
        col = TermGetCol() > 80 ? 80 : TermGetCol();
        row = TermGetRow();
    }
    SetHardwareCursor(row - 1, col - 1);
    GotoXY(col, row);
    ConsolePuts(question);
    int key;
    do {
        key = std::toupper(GetKey() & 0xFF);
    } while (key != 'Y' && key != 'N');
    ConsolePuts(key == 'Y' ? "Yes\n\r" : "No\n\r");
    SleepMs(250);
    for (int i = 0; i < 2; ++i) {
        GotoXY(1, WhereY() - 1);
        ClearLine();
    }
    return key == 'Y';
}

void SendPermanentInit()
{
    std::string init = FirstRunPermanentInit;
    for (char &c : init)
        if (c == '\n')
            c = '\r';
    // Asked on the console like the online question, so that clearing it leaves nothing behind.
    if (!AskYesNo("For your modem to work properly its permanent memory may need to be changed.\n\r"
                  "Send permanent initialization string? "))
        return;
    ShowTerminalMessage("Sending one-time initialization string...");
    SendByte('\r');
    SleepMs(50);
    SendByte('\r');
    SleepMs(50);
    SendByte('\r');
    SleepMs(500);
    SendPaced(init.c_str());
    SleepMs(50);
    SendByte('\r');
    SleepMs(2000);
    ShowTerminalMessage("\n\r");
}

// The bar at the right of row 1; the cursor is left at row 1, column 1 in the terminal colours.
void DrawBanner()
{
    TermWriterHold hold;
    TermSetFg(Config.TerminalFg);
    TermSetBg(Config.TerminalBg);
    TermClear();
    TermSetFg(Config.MenuHighlightFg);
    TermSetBg(Config.MenuHighlightBg);
    TermGotoXY(43, TermGetRow());
    TermWrite(std::string(37, ' ').c_str());
    TermGotoXY(43, TermGetRow());
    std::string banner = std::string("\xDD Vantorel Communications ") + VersionText + "\n\r";
    TermWrite(banner.c_str());

    TermSetFg(Config.TerminalFg);
    TermSetBg(Config.TerminalBg);
    SetTextColor(Config.TerminalFg);
    SetTextBackground(Config.TerminalBg);
    TermGotoXY(1, 1);
}

}

void TerminalStart(const CommandLine &cl)
{
    if (Config.ScrollBack)
        ScrollBackStart();

    SetTextWindow(1, 1, 80, Config.ScreenRows - Config.StatusLine);
    SetTextBackground(Config.TerminalBg);
    ClearWindow();

    DrawBanner();

    // Messages go straight to the emulation, where no linefeed is ever added: the add-linefeeds
    // setting needs no touching meanwhile.
    ShowTerminalMessage("TERMINAL MODE\n\r\n\r");
    ShowTerminalMessage("Initializing communications port\n\r");

    SleepMs(250);
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
    SleepMs(250);
    // A line that did not open is named with the reason; the steps that need it are skipped,
    // and HANG-UP or the dialer try again.
    const bool opened = CommPort.OpenNumber != 0;
    if (!opened)
        ShowTerminalMessage((PortOpenProblem() + "\n\r").c_str());
    if (const std::string notice = TakeSerialNotice(); !notice.empty())
        ShowTerminalMessage((notice + "\n\r").c_str());
    if (opened && EnableFifo())
        ShowTerminalMessage("Enabling 16550A FIFO buffering\n\r");
    SetXonXoff(Config.XonXoff);
    if (opened && Config.RtsCts && !CheckCts())
        ShowTerminalMessage("CTS not raised: disabling RTS/CTS flow control\n\r");

    bool answer = opened;
    if (opened && !cl.scriptNamed && Config.Port != PipePort && (GetModemStatus() & 0x80))
        answer = AskYesNo("You are now ONLINE\n\rSend initialization string? ");

    if (answer && Config.Port != PipePort) {
        if (FirstRunPermanentInit[0])
            SendPermanentInit();
        if (Config.ModemInit[0]) {
            ShowTerminalMessage("Initializing the modem");
            InitModem();
            ShowTerminalMessage("\n\r");
        }
    }

    if (Config.LogEnabled)
        StartLog(false);

    const char *helpKey = KeyNameForCommand("HELPSCREEN");
    ShowTerminalMessage("Press ");
    ShowTerminalMessage(helpKey ? helpKey : "Ctrl-\\");
    ShowTerminalMessage(" for menu command screen\n\r");
    ShowTerminalMessage("\n\r");

    SetTextColor(Config.TerminalFg);
}
