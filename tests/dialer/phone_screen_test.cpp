/*
 * Runs the interactive phone-book screen and entry editor on a memory console, driving them with
 * queued key codes and checking the resulting entries, marks, files, modem traffic and screen
 * contents. Each ScreenWorld sets the row count and places the book file in its own temporary
 * directory. Keys pushed before a call are consumed in order, and each sequence ends with Esc so
 * that the screen returns. Where a screen must be captured mid-session, a second thread waits for
 * text with WhenShown and only then pushes the key that ends the call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "dialer/dialer_draw.h"
#include "dialer/entry_editor.h"
#include "dialer/phone_screen.h"
#include "emulation/emulation.h"
#include "phone_screen_support.h"
#include "platform/thread/sync.h"

namespace {

enum : int {
    KeyUp = 0x4800, KeyDown = 0x5000, KeyPgUp = 0x4900, KeyPgDn = 0x5100, KeyEnter = 0x1C0D,
    KeyEsc = 0x011B, KeySpace = 0x3920, KeyDel = 0x5300, KeyBackspace = 0x0E08,
};

// Sets the screen size, status row and book path on top of DialerWorld, which supplies book,
// console and Entry.
struct ScreenWorld : DialerWorld {
    ScreenTempDir dir;
    ScreenWorld(int rows = 25)
    {
        Config.ScreenRows = static_cast<int16_t>(rows);
        // The status row equals the row count, so with 25 rows it is the row WhenShown reads as
        // 0-based row 24.
        Config.StatusRow = static_cast<int16_t>(rows);
        Config.StatusLine = 1;
        SetConsoleRows(rows);
        // Each world gets a fresh temporary directory, so a book saved by one test is never read
        // by another.
        std::snprintf(Config.PhoneFile, sizeof Config.PhoneFile, "%s", (dir / "testbook.fon").c_str());
        Phone->CurrentEntry = 0;
    }

    // Builds a page mixing an occupied entry with call history, a 7E1 entry, a name too long for
    // the list, a gap at slot 3, two marks and a current entry of 1, for the golden screens.
    void Sample()
    {
        std::strcpy(book->DialingCodes[0], "9,");
        std::strcpy(book->DialingCodes[2], "*70,");
        PhoneEntry &a = Entry(0, "Night Owl BBS", "A555-1234");
        a.TotalCalls = 12;
        std::strcpy(a.LastCall, "03/14/94");
        Entry(1, "Learn Me", "1-800-555-0199").EntryParity = 1;
        book->Entries[1].EntryDataBits = 7;
        Entry(2, "A name that is far too long for the list", "1234567890123456789012345");
        Entry(4, "Fifth", "5").EntrySpeed = 19200;
        book->Marks[0] = 1;
        book->Marks[1] = 2;
        Phone->CurrentEntry = 1;
    }

    void Keys(std::initializer_list<int> keys)
    {
        for (int k : keys)
            console.PushKey(k);
    }

    // Pushes each character's byte alone as the key code, the form the prompts take for typed
    // text.
    void Type(const std::string &text)
    {
        for (char c : text)
            console.PushKey(static_cast<unsigned char>(c));
    }
};

// Waits until the screen shows text on row (0-based), then runs act.
void WhenShown(MemoryConsole &console, int row, const char *text, const std::function<void()> &act)
{
    // Polls every 10 ms for up to 2000 rounds (20 s), then runs act whether or not the text
    // appeared, so the blocked screen always gets its key and the thread can be joined.
    for (int i = 0; i < 2000; ++i) {
        if (console.RowText(row).find(text) != std::string::npos)
            break;
        SleepMs(10);
    }
    act();
}

TEST(PhoneScreenGolden, Page25Rows)
{
    ScreenWorld w(25);
    w.Sample();
    PhoneScreenDrawAll();
    ExpectGolden(ScreenDump(w.console, 0, 24), "phone_screen_page25.txt");
}

TEST(PhoneScreenGolden, Page50Rows)
{
    ScreenWorld w(50);
    w.Sample();
    // At 50 rows a page holds 30 entries, so entry 31 falls on the second page, which covers
    // entries 30 to 59.
    Phone->CurrentEntry = 31;  // second page of 30
    w.Entry(31, "Thirty-two", "32");
    PhoneScreenDrawAll();
    ExpectGolden(ScreenDump(w.console, 0, 49), "phone_screen_page50.txt");
}

TEST(PhoneScreenGolden, EntryEditor)
{
    ScreenWorld w(25);
    w.Sample();
    std::strcpy(Config.ProtocolTable[0].Name, "Zmodem");
    Config.ProtocolTable[0].HotKey = 'Z';
    w.book->Entries[0].EntryProtocol = 'Z';
    w.book->Entries[0].EntryEmulation = 'V';
    PhoneScreenDrawAll();
    std::string dump;
    // EditEntry blocks on this thread, so the dump is taken from the other thread once the
    // editor's help line is on row 24, and Esc is pushed only after the capture.
    std::thread t([&] {
        WhenShown(w.console, 24, "ESC=save entry", [&] {
            dump = ScreenDump(w.console, 0, 24);
            w.console.PushKey(KeyEsc);
        });
    });
    EditEntry(0);
    t.join();
    ExpectGolden(dump, "phone_screen_editor.txt");
}

TEST(PhoneScreen, ListPagesHoldTenOrThirtyEntries)
{
    for (int rows : {25, 50}) {
        ScreenWorld w(rows);
        EXPECT_EQ(PhoneScreenPageRows(), rows == 25 ? 10 : 30);
    }
}

TEST(PhoneScreen, CursorWrapsRoundTheBook)
{
    struct Case { int from; int key; int to; const char *what; };
    // Each case starts a fresh world at the given entry, presses one key and Esc. At 25 rows a
    // page is 10, so PgDn goes from 5 to 15, while from 195 it wraps to 0 because a page past the
    // end goes round the book.
    static const Case cases[] = {
        {199, KeyDown, 0, "Down on entry 200 goes to entry 1"},
        {0, KeyUp, 199, "Up on entry 1 goes to entry 200"},
        {3, KeyPgUp, 199, "PgUp on the first page goes to the last entry"},
        {195, KeyPgDn, 0, "PgDn past the end goes to entry 1"},
        {5, KeyPgDn, 15, "PgDn moves a page"},
        {7, 0x4F00, 199, "End"},
        {7, 0x4700, 0, "Home"},
    };
    for (const Case &c : cases) {
        ScreenWorld w;
        Phone->CurrentEntry = c.from;
        w.Keys({c.key, KeyEsc});
        EXPECT_EQ(PhoneBookScreen(), 0);
        EXPECT_EQ(Phone->CurrentEntry, c.to) << c.what;
    }
}

TEST(PhoneScreen, UnknownKeyClosesAndIsLeftForTheTerminal)
{
    ScreenWorld w;
    w.console.PushKey(0x1E61);  // "a"
    EXPECT_EQ(PhoneBookScreen(), 0);
    // The key that closed the screen is still queued: both the peek and the later wait return it.
    EXPECT_EQ(PeekKeyCode(), 0x1E61);
    EXPECT_EQ(WaitKeyCode(), 0x1E61);
}

TEST(PhoneScreen, ClosingRestoresTheScreenAndSaves)
{
    ScreenWorld w;
    w.Sample();
    // Row 1 in PutAt's numbering is row 0 of RowText; seeing the text there after closing shows
    // the screen was restored.
    PutAt(1, 1, "terminal text", 0x07);
    w.Keys({KeyEsc});
    EXPECT_EQ(PhoneBookScreen(), 0);
    EXPECT_EQ(w.console.RowText(0).substr(0, 13), "terminal text");
    EXPECT_EQ(std::filesystem::file_size(Config.PhoneFile), 43920u);
    EXPECT_EQ(w.book->Entries[0].Modified, 0) << "saved";
}

TEST(PhoneScreen, SpaceMarksAndMovesUUnmarksAll)
{
    ScreenWorld w;
    w.Sample();
    Phone->CurrentEntry = 4;
    // From entry 4: Space marks 4 and moves to 5, Space marks 5 and moves to 6, Up returns to 5,
    // and Space unmarks 5 and moves to 6 again.
    w.Keys({KeySpace, KeySpace, KeyUp, KeySpace, KeyEsc});
    PhoneBookScreen();
    EXPECT_EQ(w.book->Marks[4], 1);
    EXPECT_EQ(w.book->Marks[5], 0) << "toggled twice";
    EXPECT_EQ(Phone->CurrentEntry, 6);
    // The U command clears every mark, whichever entries hold them.
    w.Keys({0x1655, KeyEsc});
    PhoneBookScreen();
    EXPECT_EQ(MarkedCount(), 0);
}

TEST(PhoneScreen, EnterDialsOnlyTheCurrentEntryAndUnmarksIt)
{
    ScreenWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    // An empty dial result leaves the dial waiting, and the first Esc in the key list stops it.
    modem.QueueDialResult("");
    w.Entry(0, "First", "111");
    w.Entry(4, "Fifth", "555");
    Phone->CurrentEntry = 4;
    w.Keys({KeyEnter, KeyEsc, KeyEsc});  // dial, stop the dial, close
    EXPECT_EQ(PhoneBookScreen(), 0);
    // Entry 0 is occupied but not dialled, because Enter dials the current entry alone.
    EXPECT_EQ(modem.DialCommands(), std::vector<std::string>{"ATDT555"});
    EXPECT_EQ(MarkedCount(), 0);
}

TEST(PhoneScreen, ScriptMarkListDialsAtOnce)
{
    ScreenWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    modem.QueueDialResult("CONNECT 2400");
    w.Entry(0, "First", "111");
    w.Entry(2, "Third", "333");
    w.book->Marks[0] = 1;  // cleared by the list
    // The list "3" names entry 3, which is slot 2. Dialling it connects and returns 1 without
    // keys, and the earlier mark on slot 0 is cleared.
    EXPECT_EQ(PhoneBookScreen("3"), 1);
    EXPECT_EQ(modem.DialCommands(), std::vector<std::string>{"ATDT333"});
    EXPECT_EQ(w.book->Entries[2].TotalCalls, 1);
}

TEST(PhoneScreen, ErasingAMarkedBlankEntryClosesTheGap)
{
    ScreenWorld w;
    w.Entry(0, "One", "1");
    w.Entry(1, "Two", "2");
    w.Entry(3, "Four", "4");
    w.Entry(4, "Five", "5");
    w.book->Marks[2] = 1;
    // The mark on blank slot 2 makes it the target, and a single 'y' confirms; entries 3 and 4
    // move up and slot 199 ends free.
    w.Keys({KeyDel, 'y', KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[2].Name, "Four");
    EXPECT_STREQ(w.book->Entries[3].Name, "Five");
    EXPECT_TRUE(EntryIsFree(w.book->Entries[199]));
    EXPECT_EQ(MarkedCount(), 0);
}

TEST(PhoneScreen, ErasingAnEntryInUseAsksTwice)
{
    ScreenWorld w;
    w.Entry(0, "One", "1");
    w.Entry(1, "Two", "2");
    w.Entry(2, "Three", "3");
    Phone->CurrentEntry = 1;
    // No mark: the current entry is erased, then removed.
    w.Keys({KeyDel, 'x', 'Y', 'y', KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "One");
    EXPECT_STREQ(w.book->Entries[1].Name, "Three");
    EXPECT_EQ(MarkedCount(), 0);
}

TEST(PhoneScreen, CompressRemovesEveryBlank)
{
    ScreenWorld w;
    w.Entry(1, "Two", "2");
    w.Entry(5, "Six", "6");
    w.Entry(199, "Last", "200");
    // The compress command packs the occupied entries at 1, 5 and 199 into slots 0, 1 and 2, in
    // their old order.
    w.Keys({0x1352, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "Two");
    EXPECT_STREQ(w.book->Entries[1].Name, "Six");
    EXPECT_STREQ(w.book->Entries[2].Name, "Last");
    EXPECT_TRUE(EntryIsFree(w.book->Entries[3]));
}

TEST(PhoneScreen, ExchangeNeedsExactlyTwoMarks)
{
    ScreenWorld w;
    w.Entry(0, "One", "1");
    w.Entry(1, "Two", "2");
    w.Entry(2, "Three", "3");
    // Exactly two marks make the exchange act, swapping the entries at positions 0 and 2.
    w.book->Marks[0] = w.book->Marks[2] = 1;
    w.Keys({0x2D58, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "Three");
    EXPECT_STREQ(w.book->Entries[2].Name, "One");
    EXPECT_EQ(w.book->Marks[0], 1) << "marks stay with the positions";
    w.book->Marks[1] = 1;
    // The exchange key again, this time under a second code; with three marks nothing is swapped.
    w.Keys({0x2D78, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "Three") << "three marks: no exchange";
}

TEST(PhoneScreen, SortAThroughZSavesAllEntries)
{
    ScreenWorld w;
    w.Entry(0, "delta", "4");
    w.Entry(2, "Alpha", "1");
    w.Entry(7, "charlie", "3");
    // The sort command, then Enter to take the menu's selected choice, then Esc to close.
    w.Keys({0x1F53, KeyEnter, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "Alpha");
    EXPECT_STREQ(w.book->Entries[1].Name, "charlie");
    EXPECT_STREQ(w.book->Entries[2].Name, "delta");
    EXPECT_TRUE(EntryIsFree(w.book->Entries[3]));
    // The file holds the sorted book.
    std::ifstream in(Config.PhoneFile, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(image.size(), 43920u);
    PhoneBook stored{};
    // Decoding the saved file checks all 200 names, so the free tail must also match the sorted
    // table.
    DecodeNativeBook(stored, image.data());
    for (int i = 0; i < 200; ++i)
        EXPECT_STREQ(stored.Entries[i].Name, w.book->Entries[i].Name) << i;
}

TEST(PhoneScreen, SortMenuEscapeKeepsTheOrder)
{
    ScreenWorld w;
    w.Entry(0, "b", "1");
    w.Entry(1, "a", "2");
    w.Keys({0x1F73, KeyEsc, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->Entries[0].Name, "b");
}

TEST(PhoneScreen, PrintToAFile)
{
    ScreenWorld w;
    w.Entry(0, "Night Owl BBS", "555-1234");
    std::strcpy(w.book->Entries[0].ScriptFile, "owl.cmd");
    w.Entry(1, "", "no name is not printed");
    PhoneEntry &odd = w.Entry(2, "Odd", "9");
    odd.EntryParity = 2;
    odd.EntryDataBits = 7;
    odd.EntrySpeed = 1200;
    std::string out = w.dir / "list.txt";
    // The print command opens a file prompt; three backspaces clear its starting text, and then
    // the output path is typed.
    w.Keys({0x1950, KeyBackspace, KeyBackspace, KeyBackspace});
    w.Type(out);
    w.Keys({KeyEnter});
    // A key during the listing would stop it: close the screen once the list is done.
    std::thread closer([&] {
        for (int i = 0; i < 3000; ++i) {
            std::ifstream f(out, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(f)), {});
            if (!s.empty() && s.back() == '\f')
                break;
            SleepMs(10);
        }
        w.console.PushKey(KeyEsc);
    });
    PhoneBookScreen();
    closer.join();

    std::ifstream in(out, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::string book = Config.PhoneFile;
    for (char &c : book)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The date is built the same unpadded month/day/year way, from the local clock. Entry 1 has no
    // name and is left out, so the running number gives Odd "2" though it sits in slot 2. Settings
    // read speed, parity letter, data bits and stop bits: parity 0 is N and 2 is O.
    std::string want = "Vantorel Phone Direcotry List " + book + "\nCompiled " +
                       std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) +
                       "/" + std::to_string(local.tm_year + 1900) + "\n" + std::string(78, '-') +
                       "\n   #   Name                          Number              Settings    Script    \n\n"
                       "   1   Night Owl BBS                 555-1234              2400 N81  owl.cmd \n"
                       "   2   Odd                           9                     1200 O71          \n"
                       "\f";
    EXPECT_EQ(got.str(), want);
}

TEST(PhoneScreen, EntryEditorStoresTheChoices)
{
    ScreenWorld w;
    w.Entry(0, "Old", "1");
    std::strcpy(Config.ProtocolTable[0].Name, "Xmodem");
    Config.ProtocolTable[0].HotKey = 'X';
    std::strcpy(Config.ProtocolTable[1].Name, "Zmodem");
    Config.ProtocolTable[1].HotKey = 'Z';
    PhoneEntry &e = w.book->Entries[0];
    e.EntryEmulation = 'T';
    e.EntryProtocol = 'X';
    e.Reserved = 9;
    // Parity "o", bits "7", stop "2", duplex toggled, protocol Zmodem, emulation ANSI.
    w.Keys({'p', KeyBackspace, 'o', KeyEnter, 'b', KeyBackspace, '7', KeyEnter,
            't', KeyBackspace, '2', KeyEnter, 'd', 'r', KeyDown, KeyEnter,
            'e', KeyDown, KeyEnter, KeyEsc});
    EditEntry(0);
    EXPECT_EQ(e.EntryParity, 2);
    EXPECT_EQ(e.EntryDataBits, 7);
    EXPECT_EQ(e.EntryStopBits, 2);
    EXPECT_EQ(e.Duplex, 1);
    EXPECT_EQ(e.EntryProtocol, 'Z');
    EXPECT_EQ(e.EntryEmulation, 'A');
    // Saving the edit sets Reserved to 0 and sets the Modified flag.
    EXPECT_EQ(e.Reserved, 0);
    EXPECT_EQ(e.Modified, 1);
}

TEST(PhoneScreen, SendEntryInfoToTheLine)
{
    ScreenWorld w;
    ScriptedModem modem;
    ASSERT_TRUE(modem.Ok());
    w.UseModem(modem);
    OpenPort(1, 2400, 0, 8, 1);
    // With echo off, Received holds only the bytes the screen sent.
    modem.SetEcho(false);
    PhoneEntry &e = w.Entry(0, "Night Owl", "555-1234");
    e.EntryParity = 1;
    e.EntryDataBits = 7;
    w.Keys({0x2146, KeyEsc});
    PhoneBookScreen();
    // The line carries the entry's name, number and settings; parity 1 is written as E, and 7 data
    // bits with 1 stop bit give 2400-E-7-1.
    std::string want = " \r:::>Night Owl <#>555-1234\n  (2400-E-7-1)";
    // The send may still be under way after the screen closes, so the test polls for up to 2 s
    // until the full length has arrived.
    for (int i = 0; i < 200 && modem.Received().size() < want.size(); ++i)
        SleepMs(10);
    EXPECT_EQ(modem.Received(), want);
}

}  // namespace

namespace {

TEST(PhoneScreenBooks, DialingCodesEditorChangesTheCodes)
{
    ScreenWorld w;
    std::strcpy(w.book->DialingCodes[1], "old");
    // D, down to B, Enter, clear it, type, Enter, ESC leaves the menu, ESC closes.
    w.Keys({0x2044, KeyDown, KeyEnter, 0x4F00, KeyBackspace, KeyBackspace, KeyBackspace});
    w.Type("1-800,");
    w.Keys({KeyEnter, KeyEsc, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(w.book->DialingCodes[0], "");
    EXPECT_STREQ(w.book->DialingCodes[1], "1-800,");
}

TEST(PhoneScreenBooks, UndoDropsUnsavedChanges)
{
    ScreenWorld w;
    w.Entry(0, "Kept", "1").Modified = 1;
    // The saved file holds "Kept"; the later change exists only in memory.
    ASSERT_EQ(SavePhoneBook(Config.PhoneFile), 0);
    std::strcpy(w.book->Entries[0].Name, "Changed");
    w.book->Entries[0].Modified = 1;
    // The undo command reloads the book from its file, so the unsaved name is lost.
    w.Keys({0x0221, KeyEsc});
    PhoneBookScreen();
    EXPECT_STREQ(Phone->Entries[0].Name, "Kept");
}

TEST(PhoneScreenBooks, LoadAnotherBookSavesTheFirst)
{
    ScreenWorld w;
    w.Entry(0, "First book", "1").Modified = 1;
    std::string first = Config.PhoneFile;
    std::string second = w.dir / "second.fon";
    w.Keys({0x264C});
    // One backspace per character of the first path clears the prompt's default before the second
    // path is typed.
    for (size_t i = 0; i < first.size(); ++i)
        w.console.PushKey(KeyBackspace);
    w.Type(second);
    w.Keys({KeyEnter, KeyEsc});
    PhoneBookScreen();
    EXPECT_EQ(std::string(Config.PhoneFile), second);
    // second.fon does not exist, so it is created as a new book whose slot 0 is the sample entry.
    EXPECT_STRNE(Phone->Entries[0].Name, "First book") << "the new book holds its sample entry";
    // The first book kept its change.
    std::ifstream in(first, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(image.size(), 43920u);
    PhoneBook stored{};
    DecodeNativeBook(stored, image.data());
    EXPECT_STREQ(stored.Entries[0].Name, "First book");
}

}  // namespace

namespace {

TEST(PhoneScreenBooks, FirstOpeningOfAnUnknownBookAsksAndEscGivesUp)
{
    ScreenWorld w;
    std::ofstream(Config.PhoneFile, std::ios::binary) << std::string(63, '\0');
    // With no table loaded, the screen must open the book itself and therefore meets the unknown
    // format.
    Phone = nullptr;  // nothing loaded yet
    std::string status;
    std::thread t([&] {
        WhenShown(w.console, 24, "Unknown dialing directory format", [&] {
            status = w.console.RowText(24);
            w.console.PushKey(KeyEsc);
        });
    });
    EXPECT_EQ(PhoneBookScreen(), -1);
    t.join();
    EXPECT_EQ(status.find("\xB1 Unknown dialing directory format \xB1 Edit directory name"), 0u);
    // Deletes whatever table the failed open left in Phone, then points Phone back at the world's
    // book so the world's cleanup finds its own table.
    delete Phone;
    Phone = w.book.get();
}

}  // namespace
