/*
 * Runs the phone-book screen. It opens the book if none is loaded, draws the list, and handles
 * keys until one closes the screen, a dial connects, or a key arrives that the screen does not
 * handle. Keys are peeked and consumed only once KnownKey accepts them, so other keys stay queued
 * for the terminal. Given a mark list, it marks from that list, dials once and returns without the
 * key loop or a save. Other closes save the book unless undo or loading another book ended the
 * session.
 */
#include "dialer/phone_screen.h"

#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "dialer/dial_codes_editor.h"
#include "dialer/dialer.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/entry_editor.h"
#include "dialer/mark_list.h"
#include "dialer/phone_screen_ops.h"
#include "dialer/phone_screen_texts.h"
#include "dialer/sort_entries.h"
#include "platform/thread/sync.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/windows.h"

namespace {

enum : int {
    // Each code holds the scan code in the high byte and the character in the low byte; Enter
    // 0x1C0D is scan 0x1C with character 13.
    KeyUp = 0x4800, KeyDown = 0x5000, KeyPgUp = 0x4900, KeyPgDn = 0x5100, KeyHome = 0x4700,
    KeyEnd = 0x4F00, KeyEnter = 0x1C0D, KeySpace = 0x3920, KeyDel = 0x5300, KeyIns = 0x5200,
    KeyEsc = 0x011B, KeyBang = 0x0221,
};

// The cursor moves round the book: past the last entry to the first and back.
void MoveTo(int index)
{
    int last = BookLastIndex();
    // Wrapping goes to the opposite end, not by the remainder. With last 199 and 20 page rows,
    // PgDn from 190 asks for 210 and lands on 0.
    if (index > last)
        index = 0;
    if (index < 0)
        index = last;
    Phone->CurrentEntry = index;
}

// Marks the current entry for one command when nothing is marked; true when it did.
bool MarkCurrentIfNone()
{
    if (MarkedCount() != 0)
        return false;
    BookMark(Phone->CurrentEntry) = static_cast<uint8_t>(NewMarkFor(Phone->CurrentEntry));
    return true;
}

int DialFromScreen()
{
    int current = Phone->CurrentEntry;
    bool onlyForThis = MarkCurrentIfNone();
    int connected = DialMarked(current, PhoneScreenPageRows());
    // The temporary mark is removed after dialling, so the book's marks end up as they were.
    if (onlyForThis)
        BookMark(current) = 0;
    return connected;
}

// Waits for a key without taking it, so a key the screen does not know is left for the
// terminal.
int PeekKeyWaiting()
{
    for (;;) {
        int key = PeekKeyCode();
        if (key != 0)
            return key;
        // Returns 0 as soon as ConsoleCurrent() is false, and the caller then leaves the screen.
        if (!ConsoleCurrent())
            return 0;
        SleepMs(15);
    }
}

// What the key did: keep going, or close the screen.
enum class Next { Stay, Close, CloseUnsaved, Connected };

Next HandleKey(int key)
{
    int k = PhoneScreenPageRows();
    int ch = key & 0xFF;
    int upper = ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
    int cur = Phone->CurrentEntry;
    // Full key codes are tested first, so Space and Enter are handled before the character switch
    // could see them.
    switch (key) {
    case KeyUp: MoveTo(cur - 1); return Next::Stay;
    case KeyDown: MoveTo(cur + 1); return Next::Stay;
    case KeyPgUp: MoveTo(cur - k); return Next::Stay;
    case KeyPgDn: MoveTo(cur + k); return Next::Stay;
    case KeyHome: MoveTo(0); PhoneScreenDrawAll(); return Next::Stay;
    case KeyEnd: MoveTo(BookLastIndex()); PhoneScreenDrawAll(); return Next::Stay;
    case KeyEnter:
        return DialFromScreen() ? Next::Connected : Next::Stay;
    case KeySpace:
        // Toggles the mark and then steps down, so repeated presses mark consecutive entries.
        BookMark(cur) = BookMark(cur) ? 0 : static_cast<uint8_t>(NewMarkFor(cur));
        MoveTo(cur + 1);
        return Next::Stay;
    case KeyDel: {
        bool onlyForThis = MarkCurrentIfNone();
        EraseMarked();
        if (onlyForThis)
            BookMark(cur) = 0;
        PhoneScreenDrawAll();
        return Next::Stay;
    }
    case KeyIns:
        InsertEntry(cur);
        PhoneScreenDrawAll();
        return Next::Stay;
    case KeyEsc:
        return Next::Close;
    case KeyBang:
        // A nonzero result closes the screen without saving.
        if (UndoChanges() != 0)
            return Next::CloseUnsaved;
        PhoneScreenDrawAll();
        return Next::Stay;
    default:
        break;
    }
    switch (upper) {
    case 'M': MultipleMark(nullptr); PhoneScreenDrawAll(); return Next::Stay;
    case 'U': std::memset(Phone->Marks, 0, sizeof Phone->Marks); PhoneScreenDrawAll(); return Next::Stay;
    case 'S': SortMenu(); PhoneScreenDrawAll(); return Next::Stay;
    case 'X': ExchangeMarked(); PhoneScreenDrawAll(); return Next::Stay;
    case 'R': CompressBook(); PhoneScreenDrawAll(); return Next::Stay;
    case 'F': SendEntryInfo(cur); return Next::Stay;
    case 'P': PrintBook(); PhoneScreenDrawAll(); return Next::Stay;
    case 'L': return LoadOtherBook() == 0 ? Next::Stay : Next::CloseUnsaved;
    case 'N': ConvertToNative(); PhoneScreenDrawAll(); return Next::Stay;
    case 'V': ViewEntryFile(cur, false); PhoneScreenDrawAll(); return Next::Stay;
    case 'C': ViewEntryFile(cur, true); PhoneScreenDrawAll(); return Next::Stay;
    case 'D': EditDialingCodes(); PhoneScreenDrawAll(); return Next::Stay;
    case 'E': EditEntry(cur); PhoneScreenDrawAll(); return Next::Stay;
    // Reached only for keys that KnownKey would have refused.
    default: return Next::Close;
    }
}

// Must accept the same keys HandleKey handles; a key missing here is left for the terminal
// instead.
bool KnownKey(int key)
{
    switch (key) {
    case KeyUp: case KeyDown: case KeyPgUp: case KeyPgDn: case KeyHome: case KeyEnd:
    case KeyEnter: case KeySpace: case KeyDel: case KeyIns: case KeyEsc: case KeyBang:
        return true;
    }
    int ch = key & 0xFF;
    // Extended keys have character 0, which strchr would match at the terminator, so they are
    // refused here first.
    if (ch == 0)
        return false;
    return std::strchr("MmUuSsXxRrFfPpLlNnVvCcDdEe", ch) != nullptr;
}

void SaveOnClose()
{
    if (SavePhoneBook(Config.PhoneFile) != 0) {
        char text[81];
        // The error text is cut to 47 characters so the status line stays within 80 columns.
        std::snprintf(text, sizeof text, "\xB1 Dialing directory not saved: %-47.47s\xB1",
                      PhoneBookError().c_str());
        DialerStatus(text);
        WaitKeyOrTimeout(6);
    }
}

}  // namespace

int PhoneBookScreen(const char *markList)
{
    // Installed before OpenPhoneBook so its prompts appear on the screen.
    UsePhoneBookScreenUi();
    SavedScreen saved;
    SaveScreen(saved);
    SetConsoleRows(Config.ScreenRows);
    SetTextWindow(1, 1, 80, Config.ScreenRows - Config.StatusLine);
    DialerStatus(StatusLoading);

    // The book stays loaded between calls and is opened only when none is held.
    if (!Phone && OpenPhoneBook() < 0) {
        RestoreScreen(saved);
        return -1;
    }
    // The cursor may lie outside the range after a different book was loaded.
    if (Phone->CurrentEntry < 0 || Phone->CurrentEntry > BookLastIndex())
        Phone->CurrentEntry = 0;
    PhoneScreenDrawAll();

    if (markList) {
        // Marks are cleared first, so only the listed entries are dialled.
        std::memset(Phone->Marks, 0, sizeof Phone->Marks);
        MultipleMark(markList);
        int connected = DialFromScreen();
        RestoreScreen(saved);
        return connected;
    }

    int connected = 0;
    bool save = true;
    for (;;) {
        DialerStatus(StatusPhoneScreen);
        PhoneScreenDrawList(Phone->CurrentEntry);
        int key = PeekKeyWaiting();
        if (key == 0 || !KnownKey(key))
            break;  // left unread for the terminal
        // Consumes the key only after it is known to be handled here.
        WaitKeyCode();
        Next next = HandleKey(key);
        if (next == Next::Connected) {
            connected = 1;
            break;
        }
        if (next == Next::Close)
            break;
        // A handler may have released the book; with no table there is nothing to save.
        if (next == Next::CloseUnsaved || !Phone) {
            save = false;
            break;
        }
    }
    RestoreScreen(saved);
    if (Phone && save)
        SaveOnClose();
    return connected;
}
