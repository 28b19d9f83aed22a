/*
 * Moves plain text over the serial port with the terminal window as display. AsciiDownload shows
 * and writes every received byte until a key or Ctrl-Z, drawing a spinner while the line is idle.
 * AsciiUpload splits the screen into a send pane and a receive pane, sends one file byte per 20 ms
 * pass, and afterwards drains the replies. Message uploads pass each byte through MessageByte, the
 * same reflow MessageBytes applies to a whole string, with one count carried across the file.
 */
#include "transfer/ascii_transfer.h"

#include "config/config_record.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/windows.h"

namespace {

std::string TitleLine(const char *what)
{
    std::string line = "\xB1 ";
    line += what;
    line += " \xB1 Press any key to stop \xB1";
    // Padded to 79 cells so the closing marker lands in column 80.
    line.resize(79, ' ');
    return line + "\xB1";
}

void TerminalWindow(int top, int bottom)
{
    SetTextWindow(1, top, 80, bottom);
    SetTextAttr(ColorAttr(Config.TerminalFg, Config.TerminalBg));
}

// A text window that keeps its own cursor while another one is written.
struct Pane {
    int top, bottom;
    int x = 1, y = 1;
    void Put(int c)
    {
        // The window is switched on every character, because the other pane may have been written
        // since.
        TerminalWindow(top, bottom);
        GotoXY(x, y);
        ConsolePutChar(c);
        x = WhereX();
        y = WhereY();
    }
};

// The message reflow of one byte; count is the line length so far.
void MessageByte(uint8_t b, int &count, std::string &out)
{
    ++count;
    // At the 70th byte of a line, unless it is CR or 0x0B, "-\r" goes out first and the count
    // restarts at 0.
    if (count >= 70 && b != '\r' && b != 0x0B) {
        out += "-\r";
        count = 0;
    }
    if (b == '\r') {
        // count includes this CR, so a line of at most one other byte gets a space before it: in
        // CRLF text an empty line's LF and CR make count 2.
        if (count <= 2)
            out += ' ';
        count = 0;
    }
    // 0x0B is counted toward the line but never sent.
    if (b != 0x0B)
        out += static_cast<char>(b);
}

}  // namespace

std::string MessageBytes(const std::string &file)
{
    std::string out;
    int count = 0;
    for (char c : file)
        MessageByte(static_cast<uint8_t>(c), count, out);
    return out;
}

void AsciiDownload(const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return;
    TerminalWindow(1, 24);
    ClearWindow();
    ShowStatusText(TitleLine("Downloading ascii file").c_str(), Config.StatusRow);
    static const char Spinner[] = {'|', '/', '\xC4', '\\'};
    int turn = 0;
    for (;;) {
        if (PeekKeyCode() != 0) {
            (void)WaitKeyCode();
            break;
        }
        if (ReceivedCount() > 0) {
            const int b = ReceiveByte();
            ConsolePutChar(b);
            std::fputc(b, f);
            // Ctrl-Z is shown and written to the file before the capture ends.
            if (b == 0x1A)
                break;
            continue;
        }
        // While idle, a spinner frame is drawn and backspaced over, one of four frames per 10 ms
        // pass.
        ConsolePutChar(Spinner[turn++ % 4]);
        SleepMs(10);
        ConsolePutChar('\b');
    }
    std::fclose(f);
}

void AsciiUpload(const char *path, bool message)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return;
    TerminalWindow(1, 24);
    ClearWindow();
    ShowStatusText(TitleLine(message ? "Uploading message" : "Uploading ascii file").c_str(), Config.StatusRow);
    std::string divider(80, '\xCD');
    divider[0] = '\xC6';
    divider[79] = '\xB5';
    const std::string send = " Send window \x18 ";
    const std::string receive = " Receive Window \x19 ";
    // The labels start at columns 11 and 51 of the divider on row 12, between sent rows 1-11 and
    // received rows 13-24.
    divider.replace(10, send.size(), send);
    divider.replace(50, receive.size(), receive);
    PutText(1, 12, divider.c_str(), ColorAttr(Config.TerminalFg, Config.TerminalBg));
    Pane sent{1, 11}, received{13, 24};
    int count = 0;
    int c;
    while (PeekKeyCode() == 0 && (c = std::fgetc(f)) != EOF) {
        const uint8_t b = static_cast<uint8_t>(c);
        sent.Put(b);
        if (message) {
            std::string out;
            MessageByte(b, count, out);
            for (char o : out)
                SendByte(static_cast<uint8_t>(o));
        } else {
            SendByte(b);
        }
        // At most one received byte is shown per byte sent; the rest wait for the drain below.
        if (ReceivedCount() > 0)
            received.Put(ReceiveByte());
        SleepMs(20);
    }
    if (PeekKeyCode() != 0)
        (void)WaitKeyCode();
    // Only a plain upload ends with Ctrl-Z, both sent and shown.
    if (!message) {
        sent.Put(0x1A);
        SendByte(0x1A);
    }
    std::fclose(f);
    // The drain stops when a pause brings nothing or when Ctrl-Z arrives.
    for (;;) {
        SleepMs(message ? 10 : 20);
        if (ReceivedCount() == 0)
            break;
        const int b = ReceiveByte();
        received.Put(b);
        if (b == 0x1A)
            break;
    }
    TerminalWindow(1, ConsoleRows());
}
