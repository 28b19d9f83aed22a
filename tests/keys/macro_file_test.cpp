/*
 * Tests the macro file VR.MAC, its help file VR.MHF, the KEYLIST of key names and the key sets.
 * Each macro record is encoded to and decoded from a 103-byte layout. LoadMacros reads VR.MAC if
 * it is there, makes it from KEYLIST and a key set if it is missing, or lets defaults stand in if
 * it is damaged, and tells why through MacroProblem. The help file pairs each braced command in a
 * macro text with its key name, and KeyForCommand answers from it. Tests set MacroCount to 0
 * before a load so the table starts empty.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/byte_codec.h"
#include "keys/help_file.h"
#include "keys/key_list.h"
#include "keys/key_sets.h"
#include "keys/macro_file.h"
#include "keys_fixture.h"

namespace {

class MacroFileTest : public KeysTest {};

// Returns null when no macro is bound to the code, which is why tests assert non-null before they
// dereference.
const MacroRecord *Macro(int code)
{
    return FindMacroForKey(code);
}

} // namespace

TEST_F(MacroFileTest, RecordGoldenBytes)
{
    MacroRecord m{};
    std::memset(&m, 0x55, sizeof m);   // padding and slack must not reach the file
    SetSlot(m.name, "Alt-D");
    SetSlot(m.text, "ATDT555^M{DIALER}");
    m.keyCode = 0x2000;
    // One byte past MR_SIZE is preset to 0xEE, so a changed guard byte shows the encoder wrote
    // more than 103 bytes, as copying the whole padded struct would.
    uint8_t out[MR_SIZE + 1];
    out[MR_SIZE] = 0xEE;
    EncodeMacroRecord(m, out);
    // Every byte the fields leave unused must be zero, although the struct was filled with 0x55.
    std::vector<uint8_t> expected(MR_SIZE, 0);
    std::memcpy(expected.data(), "Alt-D", 5);
    std::memcpy(expected.data() + 20, "ATDT555^M{DIALER}", 17);
    // The key code is stored little-endian at offsets 101 and 102: 0x2000 gives 0x00 then 0x20.
    expected[101] = 0x00;
    expected[102] = 0x20;
    EXPECT_EQ(std::vector<uint8_t>(out, out + MR_SIZE), expected);
    EXPECT_EQ(out[MR_SIZE], 0xEE) << "103 bytes, not sizeof(MacroRecord)";

    MacroRecord back{};
    DecodeMacroRecord(back, out);
    EXPECT_STREQ(back.name, "Alt-D");
    EXPECT_STREQ(back.text, "ATDT555^M{DIALER}");
    EXPECT_EQ(back.keyCode, 0x2000);

    // A full text slot without a terminator still decodes to a string.
    std::vector<uint8_t> full(MR_SIZE, 'x');
    // 0x34 then 0x12 decode to 0x1234.
    full[101] = 0x34;
    full[102] = 0x12;
    DecodeMacroRecord(back, full.data());
    // The name slot spans bytes 0 to 19 and the text slot bytes 20 to 100, so all-'x' slots decode
    // to 19 and 80 characters, one byte short of each slot for the terminator.
    EXPECT_EQ(std::strlen(back.name), 19u);
    EXPECT_EQ(std::strlen(back.text), 80u);
    EXPECT_EQ(back.keyCode, 0x1234);
}

TEST_F(MacroFileTest, KeySetsSample)
{
    // Each case is a key code, a key set and the text that set gives the key. A key a set leaves
    // unprogrammed gives the empty string, as do code 0x1234 and set 5.
    struct Case { int code, set; const char *text; };
    const Case cases[] = {
        {0x4800, KEY_SET_VANTOREL, "\x1b[A"},   {0x5000, KEY_SET_BOYAN, "\x1b[B"},
        {0x5300, KEY_SET_QMODEM, "\x7f"},       {0x2D00, KEY_SET_TELIX, "{EXIT}"},
        {0x7700, KEY_SET_VANTOREL, "{HELPSCREEN}"}, {0x2C00, KEY_SET_PROCOMM_PLUS, "{HELPSCREEN}"},
        {0x2C00, KEY_SET_VANTOREL, ""},         {0x2C00, KEY_SET_QMODEM, "{BSISDEL}"},
        {0x1F00, KEY_SET_TELIX, "{SEND FILES}"}, {0x1300, KEY_SET_TELIX, "{RECEIVE FILES}"},
        {0x6800, KEY_SET_PROCOMM_PLUS, "{LOG}"}, {0x6800, KEY_SET_QMODEM, ""},
        {0x3600, KEY_SET_BOYAN, "{HELPSCREEN}"}, {0x1100, KEY_SET_QMODEM, "{DOS:DIR /P}"},
        {0x9800, KEY_SET_QMODEM, "{SCROLL-BACK}"}, {0x1234, KEY_SET_VANTOREL, ""},
        {0x4800, 5, ""},
    };
    // STREQ against "" also shows KeySetText returns a string rather than null for the empty
    // cases.
    for (const Case &c : cases)
        EXPECT_STREQ(KeySetText(c.code, c.set), c.text) << std::hex << c.code << " set " << c.set;
}

TEST_F(MacroFileTest, KeyListNamesTheKeysOfTheKeySets)
{
    KeyList list;
    ASSERT_EQ(ReadKeyList(list), 0) << "found beside the program";
    EXPECT_EQ(KeyListProblem(list), "");
    // The list must fit in the macro table, and each name must leave a byte for the terminator in
    // a MacroNameSize slot.
    ASSERT_LE(list.keys.size(), static_cast<size_t>(MacroTableSize));
    for (const KeyListEntry &k : list.keys)
        EXPECT_LT(k.name.size(), static_cast<size_t>(MacroNameSize)) << k.name;
    // Every key a set programs, apart from one no terminal sends (0x3600).
    for (int code = 0x100; code <= 0xFFFF; code += 0x100) {
        // Only codes with a zero low byte are scanned, 0x100 to 0xFF00. A code counts as
        // programmed if any set gives it text.
        bool programmed = false;
        for (int set = 0; set < KeySetCount; set++)
            programmed = programmed || KeySetText(code, set)[0] != 0;
        if (!programmed || code == 0x3600)
            continue;
        bool named = false;
        for (const KeyListEntry &k : list.keys)
            named = named || k.code == code;
        EXPECT_TRUE(named) << std::hex << code;
    }
    // KeyNameOfCode returns an empty name for a code KEYLIST does not list, as 0x3600 shows.
    EXPECT_EQ(KeyNameOfCode(0x2D00), "Alt-X");
    EXPECT_EQ(KeyNameOfCode(0x4800), "Up");
    EXPECT_EQ(KeyNameOfCode(0x3600), "");
}

TEST_F(MacroFileTest, FirstStartMakesTheFileAndTheHelpFileFromTheFirstKeySet)
{
    // With no VR.MAC, the load makes one record per KEYLIST entry and writes it, so the file holds
    // list.keys.size() times 103 bytes.
    ASSERT_EQ(LoadMacros(), MACROS_MADE) << MacroProblem();
    KeyList list;
    ASSERT_EQ(ReadKeyList(list), 0);
    EXPECT_EQ(MacroCount, static_cast<int>(list.keys.size()));
    EXPECT_EQ(ReadBytes("VR.MAC").size(), list.keys.size() * MR_SIZE);
    ASSERT_NE(Macro(0x4800), nullptr);
    EXPECT_STREQ(Macro(0x4800)->text, "\x1b[A");
    EXPECT_STREQ(Macro(0x4800)->name, "Up");
    EXPECT_STREQ(Macro(0x2C00)->text, "{HELPSCREEN}");
    // Lookups ignore case ("exit" finds EXIT) and take the command without its braces.
    EXPECT_EQ(KeyForCommand("HELPSCREEN"), "Alt-Z");
    EXPECT_EQ(KeyForCommand("exit"), "Alt-X");
    EXPECT_EQ(KeyForCommand("RECEIVE FILES"), "PgDn");

    // The file it made loads back as it is.
    MacroCount = 0;
    // The second load finds the file the first one wrote and reports MACROS_LOADED, not
    // MACROS_MADE.
    ASSERT_EQ(LoadMacros(), MACROS_LOADED) << MacroProblem();
    EXPECT_EQ(MacroCount, static_cast<int>(list.keys.size()));
    EXPECT_STREQ(Macro(0x4D00)->text, "\x1b[C");
}

TEST_F(MacroFileTest, HelpFileRoundTrip)
{
    // Records are appended straight into MacroTable. The fixture's TearDown puts MacroCount back
    // to 0.
    MacroRecord &a = MacroTable[MacroCount++];
    a = MacroRecord{};
    SetSlot(a.name, "Alt-D");
    SetSlot(a.text, "Hello{DIALER}");
    a.keyCode = 0x2000;
    MacroRecord &b = MacroTable[MacroCount++];
    b = MacroRecord{};
    SetSlot(b.name, "Up");
    SetSlot(b.text, "\x1b[A");
    b.keyCode = 0x4800;
    // Before MakeHelpFile runs there is no help file, and KeyForCommand answers "<Undefined!>".
    EXPECT_EQ(KeyForCommand("DIALER"), "<Undefined!>") << "no help file yet";
    ASSERT_EQ(MakeHelpFile(), 0);
    // Only braced commands reach the help file: "Hello{DIALER}" gives DIALER=Alt-D, and Up's
    // escape text gives no line.
    EXPECT_EQ(ReadText("VR.MHF"), "DIALER=Alt-D\n");
    EXPECT_EQ(KeyForCommand("dialer"), "Alt-D");
    EXPECT_TRUE(HelpFileMatchesMacros());
    SetSlot(a.text, "{HANG-UP}");
    // The help file still says DIALER, so once the text holds {HANG-UP} the check fails.
    EXPECT_FALSE(HelpFileMatchesMacros());
}

// A damaged macro file can give a key name or a command a line break, an "=" or nothing at
// all; the help file made from it must still match it, or every start would call it another
// version's (found by fuzz_macro_file). Such pairs are left out of the help file.
TEST_F(MacroFileTest, HelpFileMadeFromOddNamesAndCommandsMatchesItsMacros)
{
    // help is the whole VR.MHF expected after a load regenerates it; "" means no lines.
    struct Case { const char *name, *text; const char *help; };
    const Case cases[] = {
        {"Alt-\x01\n", "{HELPSCREEN}", ""},
        {"Alt-Z\r", "{HELPSCREEN}", ""},
        {"Alt-Z", "{}", ""},
        {"Alt-Z", "}{", ""},
        {"Alt-Z", "{A=B}", ""},
        {"Alt-Z", "{LINE\nBREAK}", ""},
        {"Alt-=", "{DIALER}", "DIALER=Alt-=\n"},
    };
    // For each case the record is saved and the help file removed. The first load then writes a
    // help file, and the second load must accept that file as matching.
    for (const Case &c : cases) {
        MacroCount = 0;
        MacroRecord &m = MacroTable[MacroCount++];
        m = MacroRecord{};
        SetSlot(m.name, c.name);
        SetSlot(m.text, c.text);
        m.keyCode = 0x2C00;
        ASSERT_EQ(SaveMacros(), 0) << MacroProblem();
        std::remove("VR.MHF");
        MacroCount = 0;
        ASSERT_EQ(LoadMacros(), MACROS_LOADED) << c.text << MacroProblem();
        // Only the last case keeps its pair: an "=" in the key name stays, giving DIALER=Alt-=.
        EXPECT_EQ(ReadText("VR.MHF"), c.help) << c.text;
        MacroCount = 0;
        EXPECT_EQ(LoadMacros(), MACROS_LOADED) << c.text << ": " << MacroProblem();
    }
}

TEST_F(MacroFileTest, BadFilesAreReportedAndKeptWhileDefaultsStandIn)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> mac;   // empty: no file
        std::string help;           // "" : none
        std::string keylist;        // "" : the one that comes with the program
        MacroLoad result;
        const char *said;
    };
    // One record named Up, bound to key 0x4800 (stored 0x00, 0x48), whose text is {DIALER}.
    std::vector<uint8_t> oneRecord(MR_SIZE, 0);
    std::memcpy(oneRecord.data(), "Up", 2);
    std::memcpy(oneRecord.data() + 20, "{DIALER}", 8);
    oneRecord[101] = 0x00;
    oneRecord[102] = 0x48;
    const Case cases[] = {
        {"size not a multiple of 103", std::vector<uint8_t>(1000, 'm'), "", "", MACROS_DEFAULTS,
         "1000 bytes is not a whole number of 103-byte macro records"},
        {"empty macro file", std::vector<uint8_t>{}, "", "", MACROS_DEFAULTS, "VR.MAC is empty"},
        {"help file of another version", oneRecord, "VERSION 3=HELP\nDIALER=Ctrl-F9\n", "",
         MACROS_DEFAULTS, "VR.MHF does not match the macro file"},
        {"malformed KEYLIST lines", {}, "", "Up 4800\nthis is not a key\nDown zz\nLeft 4b00\n",
         MACROS_MADE, "KEYLIST: line 2 is not a key name and a hexadecimal code; 2 such lines skipped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *f : {"VR.MAC", "VR.MHF", "KEYLIST"})
            std::remove(f);
        MacroCount = 0;
        // Whether VR.MAC is written depends on the expected result, not on mac being empty. So the
        // empty-file case does write a 0-byte VR.MAC, and only the MACROS_MADE case has no file.
        const bool haveMac = c.result != MACROS_MADE;
        if (haveMac)
            WriteBytes("VR.MAC", c.mac);
        if (!c.help.empty())
            WriteText("VR.MHF", c.help);
        if (!c.keylist.empty())
            WriteText("KEYLIST", c.keylist);

        EXPECT_EQ(LoadMacros(), c.result);
        // MacroProblem must contain the expected message; the full text is printed on failure.
        EXPECT_NE(MacroProblem().find(c.said), std::string::npos) << MacroProblem();
        if (c.result == MACROS_MADE) {
            // Of the four KEYLIST lines only "Up 4800" and "Left 4b00" parse, so two records are
            // made and Left is the second.
            EXPECT_EQ(MacroCount, 2) << "the good lines";
            EXPECT_STREQ(MacroTable[1].name, "Left");
            continue;
        }
        // The program goes on with working keys, and the user's files stay as they were.
        ASSERT_NE(Macro(0x4800), nullptr);
        // Saving at exit returns 0 but leaves a file that failed to load byte for byte as it was.
        EXPECT_EQ(SaveMacrosAtExit(), 0);
        EXPECT_EQ(ReadBytes("VR.MAC"), c.mac);
        if (!c.help.empty()) {
            EXPECT_EQ(ReadText("VR.MHF"), c.help);
            // KeyForCommand gives Up, the key the file's one record binds to {DIALER}, not the
            // Ctrl-F9 the mismatched help file names.
            EXPECT_EQ(KeyForCommand("DIALER"), "Up") << "names come from the macros";
        } else {
            // Without a help file the defaults are in force: Up sends ESC [ A and EXIT is on
            // Alt-X.
            EXPECT_STREQ(Macro(0x4800)->text, "\x1b[A");
            EXPECT_EQ(KeyForCommand("EXIT"), "Alt-X");
        }
    }
    // Saving is the user's choice: then the file is replaced.
    ASSERT_EQ(SaveMacros(), 0);
    // The last case left the two good KEYLIST records, so an explicit save writes 2 times 103, 206
    // bytes.
    EXPECT_EQ(ReadBytes("VR.MAC").size(), static_cast<size_t>(MacroCount) * MR_SIZE);
}

TEST_F(MacroFileTest, ApplyingAKeySetReplacesTheTextsAndTheHelpFile)
{
    ASSERT_EQ(LoadMacros(), MACROS_MADE);
    // ApplyKeySet rewrites the texts of the macros in the table and the help file together, so
    // KeyForCommand follows the set.
    ApplyKeySet(KEY_SET_TELIX);
    EXPECT_STREQ(Macro(0x1F00)->text, "{SEND FILES}");
    EXPECT_STREQ(Macro(0x1300)->text, "{RECEIVE FILES}");
    EXPECT_EQ(KeyForCommand("SEND FILES"), "Alt-S");
    EXPECT_EQ(KeyForCommand("HELPSCREEN"), "Alt-Z");
    ApplyKeySet(KEY_SET_VANTOREL);
    // In this set HELPSCREEN is on 0x7700 rather than 0x2C00, so its key name changes to
    // Ctrl-Home.
    EXPECT_EQ(KeyForCommand("HELPSCREEN"), "Ctrl-Home");
}
