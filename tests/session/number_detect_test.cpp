/*
 * Tests the detector that watches received lines for an offered phone-book entry: a line starting
 * with ":::>" followed by a name, "<#>" and a number. When it finds one it asks on screen whether
 * to add it, and a yes adds the entry. The fixture empties the phone book, adds one existing entry
 * and resets the detector, so an added entry always lands at index 1. Characters go in one at a
 * time through DetectNumber, which hands each back unchanged. The answer key is either pushed
 * before feeding or, where the question box is checked, pushed by the test thread while a second
 * thread blocks inside Feed.
 */
#include "session/number_detect.h"

#include <cstring>
#include <thread>

#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "session/receive_path.h"
#include "session_fixture.h"

namespace {

class NumberDetectTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ClearPhoneBook();
        // The existing number matters: an offered number that is part of it, such as "555", is not
        // offered at all.
        ASSERT_GE(AddEntry("Existing", "1-555-1234"), 0);
        ResetNumberDetector();
        // Cleared so that a yes only adds the entry; a test that wants the editor installs its own
        // callback.
        EditPhoneEntry = nullptr;
    }
    void Feed(const std::string &text)
    {
        for (unsigned char c : text)
            EXPECT_EQ(DetectNumber(c), c) << "characters pass unchanged";
    }
    // Name and number of the entry after the existing one, or "" when none was added.
    std::string Added()
    {
        // Index 1 is the slot right after the existing entry; an empty name and an empty number
        // there mean nothing was added.
        const PhoneEntry &e = Phone->Entries[1];
        if (!e.Name[0] && !e.Number[0])
            return "";
        return std::string(e.Name) + "|" + e.Number;
    }
};

TEST(ParseOfferedNumber, Cases)
{
    struct Case { const char *line; bool offered; const char *name, *number; };
    const Case cases[] = {
        {":::>Night Owl BBS <#>1-800-555-0199", true, "Night Owl BBS", "1-800-555-0199"},
        {":::><#>5551212", true, "", "5551212"},
        {":::>X<#>5551212", true, "", "5551212"},
        {":::>A <#>B <#>9", true, "A <#>B", "9"},
        {":::>No mark here", false, "", ""},
        {"::>Short <#>123", false, "", ""},
        {"x:::>Late <#>123", false, "", ""},
        {":::>", false, "", ""},
    };
    // The mark must start the line with exactly three colons; the split is at the last "<#>", so
    // ":::>A <#>B <#>9" gives the name "A <#>B" and the number "9".
    for (const Case &c : cases) {
        // The "?" values are only compared when a number is offered, so what a refused line leaves
        // behind is not part of the contract.
        std::string name = "?", number = "?";
        ASSERT_EQ(ParseOfferedNumber(c.line, name, number), c.offered) << c.line;
        if (c.offered) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(number, c.number) << c.line;
        }
    }
}

TEST_F(NumberDetectTest, OfferedLinesAreAddedOnYes)
{
    struct Case { const char *received; const char *added; bool asked; const char *what; };
    const Case cases[] = {
        {":::>Night Owl <#>1-800-555-0199\r\n", "Night Owl|1-800-555-0199", true, "CR ends the line"},
        {"junk\r\n:::>Owl <#>77\n", "Owl|77", true, "LF ends it too, after other lines"},
        {":::><#>5551212\r", "|5551212", true, "empty name"},
        {":::>Again <#>555\r", "", false, "part of a known number is not offered"},
        {":::>Nothing <#>\r", "", false, "no number, nothing to offer"},
        {"hello :::>Owl <#>77\r", "", false, "the mark must begin the line"},
        {":::>Owl <#>77", "", false, "no line end yet"},
        {":::>Very long name that goes on and on and on and on and on and on and on and on <#>12345678\r",
         "", false, "a line past 80 characters wraps in the buffer"},
    };
    for (const Case &c : cases) {
        // SetUp runs again for each case so that every case starts with a fresh book and a fresh
        // detector.
        SetUp();
        mem.PushKey('y');
        Feed(c.received);
        EXPECT_EQ(Added(), c.added) << c.what;
        // The pushed 'y' is read only when the question is asked, so an empty key queue afterwards
        // means the question was asked; the loop below drains an unread 'y' before the next case.
        EXPECT_EQ(PeekKeyCode() == 0, c.asked) << c.what << ": the answer key was read";
        while (PeekKeyCode())
            WaitKeyCode();
    }
}

TEST_F(NumberDetectTest, QuestionBoxAndAnswerNo)
{
    const std::string before = Screen();
    // Feed runs on its own thread because the question blocks it until a key arrives, while this
    // thread watches the screen.
    std::thread receive([&] { Feed(":::>Owl BBS <#>555-0100\r"); });
    EXPECT_TRUE(WaitForScreen([&] { return Row(3).find("to the phone book?") != std::string::npos; }));
    // Rows 1 to 3 hold the box's top frame and the question, which quotes the name and the number.
    EXPECT_EQ(Row(1).substr(0, 24), "\xD5\xCD\xCD\xCD\xCD Number detected \xCD\xCD");
    EXPECT_EQ(Row(2).substr(0, 60), "\xB3 Do you want to automatically add, Owl BBS at 555-0100,    ");
    EXPECT_EQ(Row(3).substr(0, 21), "\xB3 to the phone book? ");
    // The keyboard gate stays unposted while the question waits, so the keyboard loop cannot take
    // the answer key first.
    EXPECT_FALSE(KeyboardGate.IsPosted()) << "the keyboard loop keeps off the answer";
    // An 'n' after a 'q' ends with nothing added, the screen put back, and both gates posted
    // again.
    mem.PushKey('q');
    mem.PushKey('n');
    receive.join();
    EXPECT_EQ(Added(), "");
    EXPECT_EQ(Screen(), before);
    EXPECT_TRUE(KeyboardGate.IsPosted());
    EXPECT_TRUE(StatusGate.IsPosted());
}

TEST_F(NumberDetectTest, LongNameAndNumberKeepTheQuestionOnItsLines)
{
    std::thread receive([&] {
        Feed(":::>A name of exactly thirty ch <#>1-800-555-0100-1234-5678-9012-3456\r");
    });
    EXPECT_TRUE(WaitForScreen([&] { return Row(3).find("to the phone book?") != std::string::npos; }));
    // The question shows the name only as "A n" so that the long number still fits between the
    // frame characters, while the stored entry keeps the full name.
    EXPECT_EQ(Row(2), "\xB3 Do you want to automatically add, A n at 1-800-555-0100-1234-5678-9012-3456, \xB3");
    mem.PushKey('y');
    receive.join();
    EXPECT_EQ(Added(), "A name of exactly thirty ch|1-800-555-0100-1234-5678-9012-3456")
        << "the entry gets the whole name and number";
}

TEST_F(NumberDetectTest, YesOpensTheEntryEditorOnTheNewEntry)
{
    static int edited = -1;
    // The lambda has no captures, so it reports the index through a static; an uppercase 'Y'
    // counts as yes, and the editor opens on index 1.
    EditPhoneEntry = [](int index) { edited = index; };
    mem.PushKey('Y');
    Feed(":::>Owl <#>42\r");
    EXPECT_EQ(edited, 1);
    EditPhoneEntry = nullptr;
}

TEST_F(NumberDetectTest, ControlCharactersFromTheLineAreNotShownOrStored)
{
    mem.PushKey('y');
    // The literal is split after \x07 so that the following "5" is not read as part of the hex
    // escape; the expected entry shows the escape and the bell stored as spaces.
    Feed(":::>Bad\x1b[2J <#>55\x07" "5\r");
    EXPECT_EQ(Added(), "Bad [2J|55 5");
}

TEST_F(NumberDetectTest, WiredIntoTheReceivePath)
{
    // Here the bytes go through ReceiveBytes, not DetectNumber, proving the detector is hooked
    // into the receive path.
    TermInit(24);
    SelectEmulation(0);
    mem.PushKey('y');
    const std::string line = ":::>Owl <#>42\r\n";
    ReceiveBytes(reinterpret_cast<const uint8_t *>(line.data()), line.size());
    EXPECT_EQ(Added(), "Owl|42");
    TermFree();
}

}  // namespace
