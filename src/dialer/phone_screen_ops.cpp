/*
 * Carries out the phone-book screen's whole-book commands: erasing and removing marked entries,
 * compressing, swapping two entries, sending an entry to the remote side, printing, loading
 * another book, converting, undoing, and opening an entry's script or comment file. Entries and
 * marks are reached by index through BookEntry and BookMark, and each step that overwrites an
 * entry sets its Modified flag. The erase passes redraw the list at each entry before asking about
 * it, so the entry in question is shown highlighted.
 */
#include "dialer/phone_screen_ops.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/dialer_line.h"
#include "dialer/dialer_seams.h"
#include "dialer/phone_screen.h"
#include "dialer/phone_screen_texts.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/windows.h"
#include "services/print_target.h"

namespace {

char ParityLetter(int parity) { return parity == 1 ? 'E' : parity == 2 ? 'O' : 'N'; }

// A Y or N answer in a small window; other keys are ignored.
bool AskYesNo(const char *question)
{
    // The window is centred on column 40: a 20-character question gives width 24, columns 28..52.
    int width = static_cast<int>(std::strlen(question)) + 4;
    int left = 40 - width / 2;
    OpenWindow(left, 10, left + width, 14, Config.MenuTextFg, Config.MenuBg,
               Config.MenuBorderFg, Config.MenuBorderBg, "Erase", 1);
    GotoXY(2, 2);
    ConsolePuts(question);
    int answer = 0;
    while (answer == 0) {
        int key = WaitKeyCode();
        // Only the low byte is compared, so keys whose low byte is not y, Y, n or N are ignored.
        int ch = key & 0xFF;
        if (ch == 'y' || ch == 'Y' || ch == 'n' || ch == 'N')
            answer = ch;
        // A key code of 0 ends the wait as No.
        if (key == 0)
            answer = 'N';  // no keyboard left: keep the entry
    }
    CloseWindow();
    return answer == 'y' || answer == 'Y';
}

void NewEntryAt(int index)
{
    // The entry is reset in place and flagged so the blank is saved.
    MakeNewEntry(BookEntry(index));
    BookEntry(index).Modified = 1;
}

}  // namespace

void RemoveEntry(int index)
{
    // Every entry after index moves down one slot with its mark. For index 5 and last 199: 6..199
    // go to 5..198, and 199 becomes a new, unmarked entry.
    int last = BookLastIndex();
    for (int i = index; i < last; ++i) {
        BookEntry(i) = BookEntry(i + 1);
        BookEntry(i).Modified = 1;
        BookMark(i) = BookMark(i + 1);
    }
    NewEntryAt(last);
    BookMark(last) = 0;
}

void EraseMarked()
{
    DialerStatus(StatusErase);
    int last = BookLastIndex();
    int start = Phone->CurrentEntry;
    char question[48];
    // n counts last+1 visits while i wraps from last back to 0, so each index is visited once
    // starting at the current entry. For start 198 and last 199 the order is 198, 199, 0, ...,
    // 197.
    for (int n = 0, i = start; n <= last; ++n, i = i >= last ? 0 : i + 1) {
        // This pass asks only about marked entries in use. An entry erased here stays marked and
        // becomes blank, so the removal pass below asks about it.
        if (BookMark(i) == 0 || !EntryInUse(BookEntry(i)))
            continue;
        PhoneScreenDrawList(i);
        std::snprintf(question, sizeof question, " Erase entry #%d? ", i + 1);
        if (AskYesNo(question))
            NewEntryAt(i);
    }
    // Blank marked entries go, the rest closing up; round again while anything went.
    for (;;) {
        bool removed = false;
        // Each round walks last+1 steps from the start. After a removal the position is not
        // advanced, because the following entry has moved into it.
        int i = start;
        for (int n = 0; n <= last; ++n) {
            if (BookMark(i) != 0 && !EntryInUse(BookEntry(i))) {
                PhoneScreenDrawList(i);
                std::snprintf(question, sizeof question, " Remove blank entry #%d? ", i + 1);
                if (AskYesNo(question)) {
                    RemoveEntry(i);
                    removed = true;
                    continue;  // the same position holds the next entry now
                }
            }
            i = i >= last ? 0 : i + 1;
        }
        if (!removed)
            break;
    }
}

void CompressBook()
{
    DialerStatus(StatusCompress);
    // Walking from the end means a removal shifts down only entries that have already been
    // checked.
    for (int i = BookLastIndex(); i >= 0; --i)
        if (!EntryInUse(BookEntry(i)))
            RemoveEntry(i);
}

void ExchangeMarked()
{
    int found[2], n = 0;
    for (int i = 0; i < PhoneEntryCount; ++i) {
        if (BookMark(i) != 0) {
            // A third mark ends the command with no swap, as does having fewer than two marks.
            if (n == 2)
                return;
            found[n++] = i;
        }
    }
    if (n != 2)
        return;
    PhoneEntry swap = BookEntry(found[0]);
    BookEntry(found[0]) = BookEntry(found[1]);
    BookEntry(found[1]) = swap;
    BookEntry(found[0]).Modified = 1;
    BookEntry(found[1]).Modified = 1;
}

void SendEntryInfo(int index)
{
    const PhoneEntry &e = BookEntry(index);
    // A space and a carriage return go out before the text.
    DialerSendByte(' ');
    DialerSendByte('\r');
    char text[160];
    // The line looks like ":::>NAME <#>NUMBER" followed by a second line such as "(2400-N-8-1)".
    // The name is cut to 30 characters and the number to 40.
    std::snprintf(text, sizeof text, ":::>%.30s <#>%.40s\n  (%ld-%c-%hd-%hd)", e.Name, e.Number,
                  static_cast<long>(e.EntrySpeed), ParityLetter(e.EntryParity),
                  static_cast<short>(e.EntryDataBits), static_cast<short>(e.EntryStopBits));
    DialerSendPaced(text);
}

void WriteBookList(FILE *out)
{
    // The title shows the full path in upper case, unlike BookName on the screen.
    std::string book(Config.PhoneFile, strnlen(Config.PhoneFile, sizeof Config.PhoneFile));
    for (char &c : book)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::fprintf(out, "Vantorel Phone Direcotry List %s\nCompiled %d/%d/%d\n", book.c_str(),
                 local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    std::fprintf(out, "%s\n", std::string(78, '-').c_str());
    std::fprintf(out, "   #   Name                          Number              Settings    Script    \n\n");
    int count = 0;
    for (int i = 0; i < PhoneEntryCount; ++i) {
        // A waiting key ends the listing early, and WaitKeyCode removes that key from the input.
        if (PeekKeyCode() != 0) {
            WaitKeyCode();
            break;
        }
        const PhoneEntry &e = BookEntry(i);
        // Entries with an empty name are skipped, and the printed numbers count only the entries
        // listed.
        if (e.Name[0] == '\0')
            continue;
        std::fprintf(out, "%4d   %-29.29s %-19.40s %6ld %c%hd%hd  %-8.30s\n", ++count, e.Name,
                     e.Number, static_cast<long>(e.EntrySpeed), ParityLetter(e.EntryParity),
                     static_cast<short>(e.EntryDataBits), static_cast<short>(e.EntryStopBits),
                     e.ScriptFile);
    }
    // A form feed (12) ends the listing.
    std::fputc(12, out);
}

void PrintBook()
{
    DialerStatus(StatusPrintTarget);
    char target[66] = "PRN";
    // The prompt starts at "PRN". A nonzero result means it was cancelled, and nothing is printed.
    if (PromptLine(target, "Print to device", 10) != 0)
        return;
    PrintTarget out{};
    if (!OpenPrintTarget(target, out))
        return;
    DialerStatus(StatusPrinting);
    WriteBookList(out.stream);
    ClosePrintTarget(out);
}

int LoadOtherBook()
{
    // The book is saved first. On failure the error is shown until a key or the timeout, and 0
    // keeps the current book open.
    if (SavePhoneBook(Config.PhoneFile) != 0) {
        // Loading another book now would throw the unsaved changes away.
        char text[81];
        std::snprintf(text, sizeof text, "\xB1 Dialing directory not saved: %-47.47s\xB1",
                      PhoneBookError().c_str());
        DialerStatus(text);
        WaitKeyOrTimeout(6);
        return 0;
    }
    DialerStatus(StatusEditDirectory);
    char name[sizeof Config.PhoneFile];
    std::memcpy(name, Config.PhoneFile, sizeof name);
    // The copy may arrive with no terminator, so the last byte is forced to end the string.
    name[sizeof name - 1] = '\0';
    if (PromptLine(name, "Dialing Directory Name", 10) != 0)
        return 0;
    std::memcpy(Config.PhoneFile, name, sizeof name);
    // Position and first shown entry reset to the top before the new book loads.
    Phone->CurrentEntry = 0;
    Phone->FirstShown = 0;
    ClearPhoneBook();
    // -1 goes back to the caller when no book could be opened.
    if (OpenPhoneBook() < 0)
        return -1;
    PhoneScreenDrawAll();
    return 0;
}

void ConvertToNative()
{
    // Format 9 needs no conversion, so nothing is written.
    if (Phone->BookFormat == 9)
        return;
    WriteNativeCopy();
}

int UndoChanges()
{
    ClearPhoneBook();
    int format = LoadPhoneBook(Config.PhoneFile);
    // A result of 1..9 is taken as the loaded book's format. Any other result falls back to
    // OpenPhoneBook.
    if (format >= 1 && format <= 9) {
        Phone->BookFormat = format;
        return 0;
    }
    return OpenPhoneBook() < 0 ? -1 : 0;
}

void ViewEntryFile(int index, bool comment)
{
    PhoneEntry &e = BookEntry(index);
    // This points into the entry itself, so a name typed at the prompt stays stored in the entry.
    char *file = comment ? e.InfoFile : e.ScriptFile;
    size_t size = comment ? sizeof e.InfoFile : sizeof e.ScriptFile;
    if (file[0] == '\0') {
        const char *title = comment ? "You must specify a comment file" : "You must specify a script file";
        if (PromptLine(file, size, title, 5) != 0) {
            // A cancelled prompt clears whatever was typed, leaving the entry with no file.
            file[0] = '\0';
            return;
        }
        if (file[0] == '\0')
            return;
    }
    // When no editor hook is set, nothing is opened.
    if (DialerSeams.editFile)
        DialerSeams.editFile(file);
}
