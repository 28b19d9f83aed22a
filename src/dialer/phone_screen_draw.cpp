/*
 * Draws the phone-book screen: a framed header with the book's name, format, dial-code letters,
 * marked count and page, then a page of entries, a settings line for the current entry, and a
 * commands box to the right. PhoneScreenDrawAll paints the fixed frame and labels first, then
 * calls the commands and list drawers, which fill in the changing fields. Each list draw also
 * redraws the header and settings line, because the page number and current-entry fields follow
 * Phone->CurrentEntry. Everything is read from the shared Config and Phone state.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/phone_screen.h"
#include "dialer/phone_screen_texts.h"

namespace {

// The left frame covers columns 2..47, and the commands box starts at column 51 and is 29 wide, so
// PhoneScreenClearCommands blanks columns 50..80, one column beyond the box on each side.
constexpr int FrameLeft = 2;
constexpr int FrameWidth = 46;
constexpr int CommandsLeft = 51;
constexpr int CommandsWidth = 29;

uint8_t HeadAttr() { return DialerAttr(Config.MenuSecondaryFg, Config.MenuHighlightBg); }
uint8_t ListAttr() { return DialerAttr(Config.MenuTextFg, Config.MenuBg); }
uint8_t BarAttr() { return DialerAttr(Config.MenuHighlightFg, Config.MenuHighlightBg); }

// Parity code 1 shows as E and 2 as O; any other value shows as N.
char ParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

// The file's name part: no directory, no extension, upper case.
std::string BookName()
{
    // PhoneFile may fill its buffer with no terminator, so strnlen caps the length at the buffer
    // size.
    std::string path(Config.PhoneFile, strnlen(Config.PhoneFile, sizeof Config.PhoneFile));
    // Slash, backslash and drive colon all end the directory part, so "C:\BOOKS\MY.FON" keeps
    // "MY.FON".
    size_t slash = path.find_last_of("/\\:");
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    size_t dot = path.find('.');
    // The name is cut at its first dot, so "my.book.fon" gives "MY". A name that begins with a dot
    // (dot == 0) is kept whole.
    if (dot != std::string::npos && dot > 0)
        path.erase(dot);
    for (char &c : path)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return path;
}

const char *FormatShown(int format)
{
    // Indexed by BookFormat. Slots 0 and 6, and any value outside 0..9, show as blank.
    static const char *const names[] = {"", "OLD VR", "PC+ TD", "Qmodem", "Boyan", "Procomm",
                                        "", "Qmodem50", "Procomm+", "Vantorel"};
    return format >= 0 && format <= 9 ? names[format] : "";
}

struct CommandLine { const char *key, *text; };
// One row per pair in the commands box, in the order drawn; the empty pair draws a blank spacer
// row.
const CommandLine Commands[] = {
    {"ENTER", "dial entry"}, {"E", "edit entry"}, {"", ""}, {"Space", "mark"},
    {"M", "multiple mark"}, {"U", "unmark all"}, {"DEL", "delete entry"},
    {"INS", "insert entry"}, {"S", "Sort entries"}, {"X", "eXchange entries"},
    {"R", "compRess directory"}, {"F", "xFer entry info"}, {"P", "Print entries"},
    {"L", "Load other book"}, {"N", "coNvert to VR format"}, {"!", "undo last actions"},
    {"V", "View script"}, {"D", "edit Dial codes"}, {"C", "edit Comment file"},
};
// 19 rows. The box's closing edge goes at row 4 + CommandCount, and clearing runs to row
// CommandCount + 5.
constexpr int CommandCount = sizeof Commands / sizeof Commands[0];

int Current() { return Phone->CurrentEntry; }

}  // namespace

int PhoneScreenPageRows() { return Config.ScreenRows > 25 ? 30 : 10; }

void PhoneScreenShowMarked()
{
    char text[8];
    // The header field holds three digits, so % 1000 keeps the text to three: 1234 marked shows as
    // 234.
    std::snprintf(text, sizeof text, "%03d", MarkedCount() % 1000);
    PutAt(15, 3, text, HeadAttr());
}

static void ShowHeader()
{
    int k = PhoneScreenPageRows();
    // Clipped to 11 cells so a long name stops before the format field at column 27.
    PutAtN(15, 2, BookName().c_str(), 11, HeadAttr());
    PutAtN(27, 2, FormatShown(Phone->BookFormat), 8, HeadAttr());
    char letters[DialCodeCount + 1];
    // One cell per dialing code: its letter when the code is set, a blank when it is empty. Each
    // letter keeps a fixed position, e.g. only the second code set gives " B" followed by blanks.
    for (size_t i = 0; i < DialCodeCount; ++i)
        letters[i] = Phone->DialingCodes[i][0] != '\0' ? static_cast<char>('A' + i) : ' ';
    letters[DialCodeCount] = '\0';
    PutAt(37, 2, letters, HeadAttr());
    PhoneScreenShowMarked();
    char page[16];
    // The page is 1-based: with k = 10, current entry 23 gives page 3. The % 100 keeps it to two
    // digits.
    std::snprintf(page, sizeof page, "%02d", (Current() / k + 1) % 100);
    PutAt(45, 3, page, HeadAttr());
}

static void ShowCurrentLine()
{
    int k = PhoneScreenPageRows();
    const PhoneEntry &e = BookEntry(Current());
    uint8_t attr = HeadAttr();
    char text[32];
    // With a locked port, the configured speed is shown instead of the entry's own.
    std::snprintf(text, sizeof text, "%6ld",
                  static_cast<long>(Config.LockedPort ? Config.Speed : e.EntrySpeed));
    PutAtN(3, k + 7, text, 6, attr);
    // For example, parity 1, 8 data bits and 1 stop bit give "E81".
    std::snprintf(text, sizeof text, "%c%1d%1d", ParityLetter(e.EntryParity), e.EntryDataBits,
                  e.EntryStopBits);
    PutAtN(16, k + 7, text, 3, attr);
    // %.8s reads at most 8 characters even if LastCall has no terminator, and the trailing space
    // blanks the ninth cell.
    std::snprintf(text, sizeof text, "%.8s ", e.LastCall);
    PutAtN(22, k + 7, text, 9, attr);
    std::snprintf(text, sizeof text, "%4d", e.TotalCalls);
    PutAtN(33, k + 7, text, 4, attr);
}

void PhoneScreenDrawList(int highlight)
{
    int k = PhoneScreenPageRows();
    // The page starts at the highlight rounded down to a multiple of k: highlight 23 with k = 10
    // shows indexes 20..29, numbered 21..30.
    int first = highlight / k * k;
    for (int row = 0; row < k; ++row) {
        int index = first + row;
        // Rows past PhoneEntryCount keep the empty string, which PutAtN pads so the row is
        // blanked.
        char line[96] = "";
        if (index < PhoneEntryCount) {
            const PhoneEntry &e = BookEntry(index);
            uint8_t mark = BookMark(index);
            // Mark 1 shows the check glyph, mark 2 shows L, and anything else shows a blank.
            char markChar = mark == 1 ? static_cast<char>(CP_CHECK) : mark == 2 ? 'L' : ' ';
            std::snprintf(line, sizeof line, "%c%-3d %-26.26s %-13.40s", markChar, index + 1,
                          e.Name, e.Number);
        }
        // The whole 46-cell row takes the bar colour when it holds the highlighted index.
        PutAtN(FrameLeft, 6 + row, line, FrameWidth, index == highlight ? BarAttr() : ListAttr());
    }
    ShowHeader();
    ShowCurrentLine();
}

void PhoneScreenShowEntry(int index)
{
    PhoneScreenDrawList(index);
}

void PhoneScreenClearCommands()
{
    // Stops at the screen's last row on short screens.
    for (int row = 1; row <= CommandCount + 5 && row <= Config.ScreenRows; ++row)
        FillAt(CommandsLeft - 1, row, CommandsWidth + 2, ' ',
               DialerAttr(Config.TerminalFg, Config.TerminalBg));
}

void PhoneScreenDrawCommands()
{
    uint8_t border = DialerAttr(Config.MenuBorderFg, Config.TerminalBg);
    FillAt(CommandsLeft, 1, CommandsWidth, CP_UPPER_HALF, border);
    PutAt(CommandsLeft, 2, "          Commands           ", BarAttr());
    FillAt(CommandsLeft, 3, CommandsWidth, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuBg));
    for (int i = 0; i < CommandCount; ++i) {
        int row = 4 + i;
        FillAt(CommandsLeft, row, CommandsWidth, ' ', ListAttr());
        // The key starts at column 52 and the text at column 59, clipped to the 21 cells left in
        // the box.
        PutAt(CommandsLeft + 1, row, Commands[i].key, DialerAttr(Config.MenuHighlightFg, Config.MenuBg));
        PutAtN(CommandsLeft + 8, row, Commands[i].text, CommandsWidth - 8, ListAttr());
    }
    FillAt(CommandsLeft, 4 + CommandCount, CommandsWidth, CP_UPPER_HALF, border);
}

void PhoneScreenDrawAll()
{
    int k = PhoneScreenPageRows();
    uint8_t terminal = DialerAttr(Config.TerminalFg, Config.TerminalBg);
    // Every row is first cleared across 80 columns in terminal colours, so nothing from the
    // previous screen shows through the gaps.
    for (int row = 1; row <= Config.ScreenRows; ++row)
        FillAt(1, row, 80, ' ', terminal);
    FillAt(FrameLeft, 1, FrameWidth, CP_UPPER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuHighlightBg));
    PutAt(FrameLeft, 2, " Phone book:            [        ]            ", HeadAttr());
    PutAt(FrameLeft, 3, " Marked    :                          Page    ", HeadAttr());
    FillAt(FrameLeft, 4, FrameWidth, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuHighlightBg));
    // Rows 5..k+5 get the list background; the entries themselves occupy rows 6..k+5.
    for (int row = 5; row <= k + 5; ++row)
        FillAt(FrameLeft, row, FrameWidth, ' ', DialerAttr(Config.MenuSecondaryFg, Config.MenuBg));
    FillAt(FrameLeft, k + 6, FrameWidth, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuBg));
    char bps[FrameWidth + 1];
    // The separators follow the speed, settings, date and call-count fields that ShowCurrentLine
    // writes at columns 3, 16, 22 and 33 of row k+7.
    std::snprintf(bps, sizeof bps, "        BPS %c     %c   /  /   %c      ttl calls ",
                  CP_LEFT_HALF, CP_LEFT_HALF, CP_LEFT_HALF);
    PutAt(FrameLeft, k + 7, bps, HeadAttr());
    FillAt(FrameLeft, k + 8, FrameWidth, CP_UPPER_HALF, DialerAttr(Config.MenuBorderFg, Config.TerminalBg));
    PhoneScreenDrawCommands();
    // The list goes last so that its header and settings fields land on the frame just painted.
    PhoneScreenDrawList(Current());
    DialerStatus(StatusPhoneScreen);
}
