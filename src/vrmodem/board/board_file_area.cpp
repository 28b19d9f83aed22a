/*
 * Runs the file area as a loop. Each pass lists the board's files, draws them with the D, U and Q
 * keys, and may send the caller into a download or an upload carried out by the lrzsz programs
 * through RunTransfer. Because each pass reads the files folder again, a changed folder shows on
 * the next screen. Download and Upload share the prompt rows below the list through Prompt, ask
 * for a protocol with AskProtocol, and pass the transfer's outcome to Report. Report turns it into
 * a message and a ScreenEnd, and any end other than Back leaves the area.
 */
#include <cctype>

#include "vrmodem/board/board_call.h"
#include "vrmodem/board/board_canvas.h"
#include "vrmodem/board/board_directory.h"
#include "vrmodem/board/board_screens.h"
#include "vrmodem/board/board_transfer.h"

namespace {

const int ListTop = 5;
const int ListRows = 11;
const int PromptRow = 19;

// Values are rounded to the nearest unit. 5000 gives "5000 bytes" and 10752 gives (10752+512)/1024
// = "11 KB". An exact 1048576 skips the KB case and gives "1 MB", and anything from 10 MB up is
// shown in MB.
std::string SizeText(uintmax_t bytes)
{
    if (bytes < 10 * 1024)
        return std::to_string(bytes) + " bytes";
    if (bytes < 10 * 1024 * 1024 && bytes % (1024 * 1024) != 0)
        return std::to_string((bytes + 512) / 1024) + " KB";
    return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB";
}

std::string FileAreaScreen(const std::vector<BoardFile> &files, const BoardOptions &options)
{
    BoardCanvas canvas;
    canvas.Bar(1, "Vantorel Demo Board · File Area", Attr(WHITE, BLUE));
    canvas.Text(3, 4, " #  Name", Attr(YELLOW, BLACK));
    canvas.Text(3, 60, "Size", Attr(YELLOW, BLACK));
    canvas.Fill(4, 4, 1, 68, U'─', Attr(DARK_GREY, BLACK));
    // At most ListRows files are drawn, on rows 5 to 15. The "more" line takes row 16.
    for (size_t i = 0; i < files.size() && i < static_cast<size_t>(ListRows); i++) {
        int row = ListTop + static_cast<int>(i);
        std::string number = std::to_string(i + 1);
        // Numbers are right-aligned to end in column 5: "1" starts at column 5 and "11" at column
        // 4.
        canvas.Text(row, 6 - static_cast<int>(number.size()), number, Attr(LIGHT_CYAN, BLACK));
        canvas.Text(row, 8, PrintableAscii(files[i].name, 48), Attr(WHITE, BLACK));
        canvas.Text(row, 60, SizeText(files[i].size), Attr(GREY, BLACK));
    }
    if (files.empty())
        canvas.Text(ListTop, 8, "(no files yet)", Attr(DARK_GREY, BLACK));
    else if (files.size() > static_cast<size_t>(ListRows))
        canvas.Text(ListTop + ListRows, 8,
                    "... and " + std::to_string(files.size() - ListRows) + " more",
                    Attr(DARK_GREY, BLACK));
    canvas.Text(17, 4, "Uploads go to the board's uploads folder, up to " +
                SizeText(options.uploadLimit) + " each.", Attr(CYAN, BLACK));
    int col = 4;
    // One-letter parts are keys shown in brackets. Longer parts are labels followed by four
    // spaces, and each Text call returns the column where the next part starts.
    for (const char *part : {"D", "Download", "U", "Upload", "Q", "Back to the menu"}) {
        if (part[1] == '\0') {
            canvas.Text(PromptRow, col, "[", Attr(DARK_GREY, BLACK));
            canvas.Text(PromptRow, col + 1, part, Attr(YELLOW, BLACK));
            col = canvas.Text(PromptRow, col + 2, "] ", Attr(DARK_GREY, BLACK));
        } else {
            col = canvas.Text(PromptRow, col, part, Attr(WHITE, BLACK)) + 4;
        }
    }
    canvas.Text(PromptRow + 1, 4, "Your choice: ", Attr(WHITE, BLACK));
    // Column 17 is just after "Your choice: " drawn from column 4.
    return canvas.Render() + CursorTo(PromptRow + 1, 17);
}

// Clears the prompt rows and writes text there.
void Prompt(BoardLine &line, const std::string &text)
{
    // Moves to row 20, resets colours, clears to the end of the screen with ESC [ J, and indents
    // by three spaces.
    line.Send(CursorTo(PromptRow + 1, 1) + "\x1b[0m\x1b[J   " + text);
}

// Shows a message and waits for a key.
ScreenEnd Tell(BoardLine &line, const std::string &text)
{
    // Any key gives Back, while a hang-up or idle time-out passes through as HungUp or Idle.
    Prompt(line, text + "\r\n   Press any key. ");
    return EndForKey(line.ReadKey());
}

// Z (Enter), Y or X; 0 when the caller picked none of them.
int AskProtocol(BoardLine &line, const char *what)
{
    Prompt(line, std::string(what) + " with [Z]MODEM (Enter), [Y]MODEM or [X]MODEM? ");
    int key = line.ReadKey();
    // KEY_GONE and KEY_IDLE are returned as they are, so the caller can end the call.
    if (key < 0)
        return key;
    // Enter means ZMODEM. Arrow codes above 0xff become 0 before toupper sees them.
    key = key == '\r' ? 'Z' : key > 0xff ? 0 : std::toupper(key);
    return key == 'Z' || key == 'Y' || key == 'X' ? key : 0;
}

const char *ProtocolName(int protocol)
{
    // Any value other than X or Y names ZMODEM. It is only called after AskProtocol gave a
    // positive key.
    return protocol == 'X' ? "XMODEM" : protocol == 'Y' ? "YMODEM" : "ZMODEM";
}

ScreenEnd Report(BoardCall &call, TransferOutcome outcome, const char *what)
{
    switch (outcome) {
    case TransferOutcome::Done: return Tell(call.line, std::string(what) + " complete.");
    case TransferOutcome::HungUp: return ScreenEnd::HungUp;
    case TransferOutcome::NotStarted:
        return Tell(call.line, "The transfer program could not be started.");
    case TransferOutcome::OverLimit:
        return Tell(call.line, "Upload refused: it is larger than " +
                               SizeText(call.options.uploadLimit) + "; it was removed.");
    // Failed leaves the switch and gets the general message below.
    case TransferOutcome::Failed: break;
    }
    return Tell(call.line, std::string(what) + " failed or was cancelled.");
}

ScreenEnd Download(BoardCall &call, const std::vector<BoardFile> &files)
{
    BoardLine &line = call.line;
    Prompt(line, "File number or name: ");
    std::string answer;
    if (int r = line.ReadText(answer, 64, false); r != 0)
        return EndForKey(r);
    if (answer.empty())
        return ScreenEnd::Back;
    // Only a file on the list: its number or its exact name.
    const BoardFile *chosen = nullptr;
    bool digits = answer.find_first_not_of("0123456789") == std::string::npos;
    // Keeping the answer under six digits keeps stoul in range. Numbers only reach the shown rows
    // 1 to 11, so a file beyond the list can be picked only by its exact name. For example, "3"
    // picks files[2].
    if (digits && answer.size() < 6) {
        size_t n = std::stoul(answer);
        if (n >= 1 && n <= files.size() && n <= static_cast<size_t>(ListRows))
            chosen = &files[n - 1];
    }
    // A name is looked up only when no number matched, so an all-digit name that is also a valid
    // row number picks that row instead.
    for (const BoardFile &f : files)
        if (!chosen && f.name == answer)
            chosen = &f;
    if (!chosen)
        return Tell(line, "There is no such file here.");
    int protocol = AskProtocol(line, "Download");
    if (protocol <= 0)
        return protocol < 0 ? EndForKey(protocol) : ScreenEnd::Back;
    Prompt(line, std::string("Start your ") + ProtocolName(protocol) + " download of " +
                     PrintableAscii(chosen->name, 48) + " now.\r\n   (Ctrl-X five times cancels.)\r\n");
    TransferRequest request;
    // The "./" prefix keeps a file name that begins with '-' from reading as an option. The
    // program runs inside the files folder.
    request.argv = {DownloadProgram(static_cast<char>(protocol)), "-q", "-b", "./" + chosen->name};
    request.workDir = BoardFilesDir(call.options);
    return Report(call, RunTransfer(line, request), "Download");
}

ScreenEnd Upload(BoardCall &call)
{
    BoardLine &line = call.line;
    int protocol = AskProtocol(line, "Upload");
    if (protocol <= 0)
        return protocol < 0 ? EndForKey(protocol) : ScreenEnd::Back;
    TransferRequest request;
    request.workDir = BoardUploadsDir(call.options);
    // The limit goes with the request so that RunTransfer can report OverLimit.
    request.uploadLimit = call.options.uploadLimit;
    const char *program = UploadProgram(static_cast<char>(protocol));
    // Restricted: no paths outside the folder; an existing file is never overwritten.
    request.argv = {program, "-q", "-b", "-R", "-E"};
    if (protocol == 'X') {
        // XMODEM carries no file name: the caller gives one.
        Prompt(line, "Name for the uploaded file: ");
        std::string name;
        if (int r = line.ReadText(name, 64, false); r != 0)
            return EndForKey(r);
        if (!SafeUploadName(name))
            return Tell(line, "That name cannot be used: letters, digits and dots only, "
                              "no '/' and no '..'.");
        // For XMODEM, -E is replaced by -c. The file name is checked by SafeUploadName and then
        // passed through FreeName for the uploads folder.
        request.argv = {program, "-q", "-b", "-c", "-R", FreeName(request.workDir, name)};
    }
    Prompt(line, std::string("Start your ") + ProtocolName(protocol) + " upload now.\r\n" +
                     "   (Ctrl-X five times cancels.)\r\n");
    return Report(call, RunTransfer(line, request), "Upload");
}

}

ScreenEnd RunFileArea(BoardCall &call)
{
    // Checked once on entry, before any screen of the area is drawn.
    if (!TransferProgramsInstalled()) {
        call.line.Send(CursorTo(22, 1) + "\x1b[0m\x1b[J");
        call.line.Send("File transfers need lrzsz. Press any key. ");
        return EndForKey(call.line.ReadKey());
    }
    for (;;) {
        // Listed again on every pass, so a new upload appears after returning here.
        std::vector<BoardFile> files = ListPlainFiles(BoardFilesDir(call.options));
        call.line.Send(FileAreaScreen(files, call.options));
        // Enter and Escape leave the area just as Q does.
        int key = call.line.ReadChoice("DUQ\r\x1b");
        ScreenEnd end;
        switch (key) {
        case 'D': end = Download(call, files); break;
        case 'U': end = Upload(call); break;
        case 'Q':
        case 0x1b:
        case '\r': return ScreenEnd::Back;
        // Only KEY_GONE or KEY_IDLE reach here, since ReadChoice returns nothing else.
        default: return EndForKey(key);
        }
        if (end != ScreenEnd::Back)
            return end;
    }
}
