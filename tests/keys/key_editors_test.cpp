/*
 * Queues keys on a 25-row memory console before each editor runs, lets the editor read them until
 * Esc, then checks the tables, screen rows and files it leaves (VR.XLT, VR.MAC, VR.MHF, list.txt).
 * SetUp attaches the console and sets a text window of rows 1 to 24, and TearDown detaches it
 * before the keys fixture tears down. Type pushes plain characters with a zero high byte, while
 * special keys are pushed as whole 16-bit codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/byte_codec.h"
#include "keys/help_file.h"
#include "keys/key_editors.h"
#include "keys/macro_file.h"
#include "keys_fixture.h"
#include "platform/console_memory.h"
#include "screen/console.h"

namespace {

// The low byte of each code is the character, 0x0D for Enter and 0x1B for Esc.
constexpr int Enter = 0x1C0D, Esc = 0x011B;

class KeyEditorsTest : public KeysTest {
protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        ConsoleAttach(&console);
        SetConsoleRows(25);
        SetTextWindow(1, 1, 80, 24);
    }
    void TearDown() override
    {
        ConsoleAttach(nullptr);
        KeysTest::TearDown();
    }
    void Type(const std::string &text)
    {
        for (char c : text)
            console.PushKey(static_cast<unsigned char>(c));
    }
    // Callers count rows from 1, but RowText counts from 0, so Row(10) reads RowText(9).
    std::string Row(int row) { return console.RowText(row - 1); }   // 1-based
    bool ScreenHas(const std::string &text)
    {
        for (int r = 0; r < console.Rows(); r++)
            if (console.RowText(r).find(text) != std::string::npos)
                return true;
        return false;
    }
    MemoryConsole console{25, 50};
};

} // namespace

TEST_F(KeyEditorsTest, TranslateEditorChangesAValueAndSavesOnEscape)
{
    // With BackspaceIsDel clear, output entry 8 keeps the value 8, so the saved output table
    // differs from the identity only where the editor changed it.
    Config.BackspaceIsDel = 0;
    // S: the high half; then C 65 -> 0; then Esc.
    console.PushKey('s');
    console.PushKey('c');
    Type("65");
    console.PushKey(Enter);
    for (int i = 0; i < 3; i++)
        console.PushKey(0x0E08);   // the preset "65" away
    Type("0");
    console.PushKey(Enter);
    console.PushKey(Esc);
    TranslateEditor(TRANSLATE_OUTPUT);
    EXPECT_EQ(OutputTranslateTable[65], 0);
    EXPECT_EQ(OutputTranslate('A'), 0) << "the A key sends nothing";
    // VR.XLT holds 2 tables × 256 entries × 2 bytes; the input table starts at 0, the output at
    // 512, and entry i's value is at offset 2 * i.
    const std::vector<uint8_t> file = ReadBytes("VR.XLT");
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(file[512 + 2 * 65], 0);
    // Entry 66 is checked as a neighbour to show that only entry 65 changed.
    EXPECT_EQ(file[512 + 2 * 66], 66);
}

// The New Value field shows the old value; typing over it gives the number typed.
TEST_F(KeyEditorsTest, TypingOverTheOldValueTakesTheNewOne)
{
    Config.BackspaceIsDel = 0;
    console.PushKey('c');
    Type("97");
    console.PushKey(Enter);
    Type("65");
    console.PushKey(Enter);
    console.PushKey(Esc);
    TranslateEditor(TRANSLATE_INPUT);
    EXPECT_EQ(InputTranslateTable[97], 65) << "a received 'a' is shown as 'A'";
    EXPECT_EQ(ReadBytes("VR.XLT")[2 * 97], 65);
}

TEST_F(KeyEditorsTest, TranslateHalfViews)
{
    InputTranslateTable[200] = 65;
    InputTranslateTable[7] = 66;
    InputTranslateTable[9] = 7;
    DrawTranslateHalf(TRANSLATE_INPUT, true, false);
    // Entry 200 is k = 72 of the high half: column 4 * 9 + 5, line 8 + 2.
    EXPECT_EQ(Row(10).substr(40, 7), std::string("200\x1a 65"));
    // With false, the low half is drawn: entries 0 to 127, in columns of 16 lines, each column 9
    // wide, with control codes shown by name.
    DrawTranslateHalf(TRANSLATE_INPUT, false, true);
    EXPECT_EQ(Row(9).substr(4, 7), std::string("BEL\x1a" "B  "));
    EXPECT_EQ(Row(11).substr(4, 7), std::string("  \x09\x1a" "BEL"));
    EXPECT_EQ(Row(67 % 16 + 2).substr((67 / 16) * 9 + 4, 7), std::string("  C\x1a" "C  "));
}

TEST_F(KeyEditorsTest, MacroEditorBindsTextToThePressedKey)
{
    ASSERT_EQ(LoadMacros(), MACROS_MADE);
    console.PushKey(Enter);          // keep the macro file
    console.PushKey(0x4400);         // F10: no text in the first set
    Type("ATZ{DIALER}");
    console.PushKey(Enter);
    console.PushKey(0x1234);         // no such key: nothing happens
    console.PushKey(Esc);
    MacroEditor();
    ASSERT_NE(FindMacroForKey(0x4400), nullptr);
    EXPECT_STREQ(FindMacroForKey(0x4400)->text, "ATZ{DIALER}");
    EXPECT_EQ(KeyForCommand("DIALER"), "F10") << "the first macro in table order names the command";
    EXPECT_NE(ReadText("VR.MHF").find("DIALER=F10\n"), std::string::npos) << "help file made again";
    EXPECT_EQ(ReadBytes("VR.MAC").size(), static_cast<size_t>(MacroCount) * MR_SIZE)
        << "saved on entering the editor";
}

TEST_F(KeyEditorsTest, MacroListPrintsEveryMacro)
{
    for (int i = 0; i < 3; i++) {
        // Appends three macros, the third with empty text, so the footer counts 3 in total and 2
        // defined.
        MacroRecord &m = MacroTable[MacroCount++];
        m = MacroRecord{};
        SetSlot(m.name, i == 0 ? "Alt-D" : i == 1 ? "Up" : "F1");
        SetSlot(m.text, i == 0 ? "{DIALER}" : i == 1 ? "\x1b[A" : "");
        m.keyCode = static_cast<uint16_t>(0x2000 + i);
    }
    SetSlot(Config.MacroFile, "vr.mac");
    FILE *f = std::fopen("list.txt", "w");
    ASSERT_NE(f, nullptr);
    // The header upper-cases the file name, so "vr.mac" prints as "VR.MAC".
    WriteMacroList(f, 12, 16, 2026);
    std::fclose(f);
    const std::string dashes(78, '-');
    // Names are padded to 15 columns before '=', and texts to 60: "{DIALER}" has 8 bytes plus 52
    // spaces, and ESC [ A has 3 bytes plus 57 spaces.
    const std::string expected = "Vantorel Macro List VR.MAC\nCompiled 12/16/2026\n" + dashes + "\n" +
                                 "Alt-D          ={DIALER}" + std::string(52, ' ') + "\n" +
                                 "Up             =\x1b[A" + std::string(57, ' ') + "\n" +
                                 "F1             =" + std::string(60, ' ') + "\n" + dashes + "\n" +
                                 "  3 macros total,   2 of which are defined\x0b";
    EXPECT_EQ(ReadText("list.txt"), expected);
}

TEST_F(KeyEditorsTest, MacroListFromTheEditorPrintsToAFile)
{
    ASSERT_EQ(LoadMacros(), MACROS_MADE);
    console.PushKey(Enter);          // keep the macro file
    console.PushKey('l');
    console.PushKey(Enter);          // "Print Macro List"
    for (int i = 0; i < 3; i++)
        console.PushKey(0x0E08);     // "PRN" away
    Type("list.txt");
    console.PushKey(Enter);
    console.PushKey(Esc);            // the list
    console.PushKey(Esc);            // the editor
    MacroEditor();
    const std::string list = ReadText("list.txt");
    // An rfind from position 0 succeeds only when the list begins with the header.
    EXPECT_EQ(list.rfind("Vantorel Macro List VR.MAC\n", 0), 0u) << list;
    EXPECT_NE(list.find("Alt-X          ={EXIT}"), std::string::npos) << list;
    // The count includes every macro the editor loaded or made, not only a fixed few.
    EXPECT_NE(list.find(std::to_string(MacroCount) + " macros total"), std::string::npos) << list;
}
