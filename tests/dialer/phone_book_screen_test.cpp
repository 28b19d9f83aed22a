/*
 * Drives the phone-book open and insert paths against an in-memory console instead of scripted
 * answers, so the tests see the real status line, name prompt and notice box. Each test fills the
 * console's key queue before the call that reads it, or feeds the queue from a second thread once
 * the expected text is on screen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "book_fixture.h"
#include "platform/term/console_memory.h"
#include "screen/console.h"

namespace {

// Adds a 25-row memory console on top of BookTest, so the book file handling comes from the base
// fixture and only the drawing and keys change.
class BookScreenTest : public BookTest {
protected:
    void SetUp() override
    {
        BookTest::SetUp();
        // The console is attached before any drawing setup, because the row count, window,
        // attribute and clear that follow all act on the attached console.
        ConsoleAttach(&mem);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 25);
        SetTextAttr(7);
        ClearWindow();
        // Switches the prompts from the scripted answers to the screen, so every prompt in these
        // tests takes its keys from mem.
        UsePhoneBookScreenUi();
    }
    void TearDown() override
    {
        // Detaching before the base teardown leaves no console pointing at mem once mem is
        // destroyed with the fixture.
        ConsoleAttach(nullptr);
        BookTest::TearDown();
    }
    // Scans all 25 rows, so it finds text anywhere on the screen, including inside a box drawn
    // over the middle.
    bool ScreenShows(const std::string &text)
    {
        for (int r = 0; r < 25; r++)
            if (mem.RowText(r).find(text) != std::string::npos)
                return true;
        return false;
    }
    MemoryConsole mem;
};

} // namespace

TEST_F(BookScreenTest, UnknownFormatShowsTheStatusAndEscGivesUp)
{
    WriteBytes("VRFON", std::vector<uint8_t>(63, 0));
    // Esc is queued before the call, so the name prompt that follows the unknown-format status
    // reads it at once and the open gives up with -1.
    mem.PushKey(0x011B);
    EXPECT_EQ(OpenPhoneBook(), -1);
    // Row 24 is the last row of the 25, where the status line is drawn; find(...) == 0 requires
    // the status to start at column 0.
    EXPECT_EQ(mem.RowText(24).find("\xB1 Unknown dialing directory format \xB1 Edit directory name"), 0u);
    EXPECT_STREQ(Config.PhoneFile, "VRFON");
}

TEST_F(BookScreenTest, PromptedNameIsLoaded)
{
    WriteBytes("VRFON", std::vector<uint8_t>(63, 0));
    // Each backspace deletes one letter of the five-letter default VRFON, so the typed "NEW"
    // replaces the whole name.
    for (int k : {0x0E08, 0x0E08, 0x0E08, 0x0E08, 0x0E08, 0x314E, 0x1245, 0x1157, 0x1C0D})
        mem.PushKey(k);   // five backspaces, "NEW", Enter
    ASSERT_EQ(OpenPhoneBook(), 0);
    EXPECT_STREQ(Config.PhoneFile, "NEW");
    EXPECT_EQ(ReadBytes("NEW").size(), 43920u);
}

// The notice box waits for a key, so InsertEntry blocks on this thread while the user thread
// checks the screen and then presses Space.
TEST_F(BookScreenTest, CannotInsertShowsItsBoxUntilAKey)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    SetSlot(Phone->Entries[199].Name, "last");
    const std::string before = mem.RowText(9);
    std::atomic<bool> shown{false};
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 5 ms for up to 30 s; Space is pushed even after a timeout, so InsertEntry
        // always returns and join cannot hang.
        while (!ScreenShows("Cannot insert a blank entry") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown = ScreenShows("The last entry will be pushed off of the dialing directory!") &&
                ScreenShows("Press any key...") &&
                ScreenShows("                    Cannot insert a blank entry");
        mem.PushKey(0x3920);
    });
    EXPECT_EQ(InsertEntry(0), -1);
    user.join();
    EXPECT_TRUE(shown.load());
    // Row 9 was captured before the box appeared, so an equal row shows the box's area was
    // restored after the key.
    EXPECT_EQ(mem.RowText(9), before) << "the screen is put back";
    // Entry 0 is the sample entry of the new book; staying occupied shows the refused insert moved
    // nothing.
    EXPECT_FALSE(EntryIsFree(Phone->Entries[0]));
}
