/*
 * Tests VR.XLT, which holds two translate tables of 16-bit little-endian entries, input at offset
 * 0 and output at XLT_OUTPUT (512), 1024 bytes in all. Loading either table reads or makes the
 * file, a file of the wrong size is reported and left alone while identity tables stand in, and
 * saving one table keeps the other as the file has it.
 */
#include <gtest/gtest.h>

#include "keys_fixture.h"

namespace {

class TranslateTest : public KeysTest {};

// Encodes both tables into one buffer of exactly XLT_SIZE bytes.
std::vector<uint8_t> FileOf(const TranslateTable &in, const TranslateTable &out)
{
    std::vector<uint8_t> bytes(XLT_SIZE);
    EncodeTranslateFile(in, out, bytes.data());
    return bytes;
}

// Maps every index to itself, the default for both tables.
TranslateTable Identity()
{
    TranslateTable t{};
    for (int i = 0; i < TranslateTableSize; i++)
        t[i] = static_cast<uint16_t>(i);
    return t;
}

} // namespace

TEST_F(TranslateTest, FileGoldenBytes)
{
    TranslateTable in = Identity(), out = Identity();
    in[13] = 10;
    out[65] = 0;
    // A value above 255 is kept whole: 0x1234 lands at bytes 912 and 913 as 0x34, 0x12.
    out[200] = 0x1234;
    const std::vector<uint8_t> f = FileOf(in, out);
    ASSERT_EQ(f.size(), 1024u);
    EXPECT_EQ(f[2 * 13], 10);
    EXPECT_EQ(f[2 * 13 + 1], 0);
    EXPECT_EQ(f[2 * 255], 255);
    EXPECT_EQ(f[512 + 2 * 65], 0);
    EXPECT_EQ(f[512 + 2 * 66], 66);
    EXPECT_EQ(f[512 + 2 * 200], 0x34);
    EXPECT_EQ(f[512 + 2 * 200 + 1], 0x12);
    TranslateTable back{};
    // Decoding from XLT_OUTPUT reads the second half back as the output table.
    DecodeTranslateTable(back, f.data() + XLT_OUTPUT);
    EXPECT_EQ(back, out);
}

TEST_F(TranslateTest, FirstStartWritesTwoIdentityTables)
{
    // BackspaceIsDel decides the default output table, so the first run sets it off.
    Config.BackspaceIsDel = 0;
    LoadTranslateTable(TRANSLATE_INPUT);
    LoadTranslateTable(TRANSLATE_OUTPUT);
    EXPECT_EQ(TranslateProblem(), "");
    EXPECT_EQ(ReadBytes("VR.XLT"), FileOf(Identity(), Identity()));

    // With backspace-is-DEL on, the default file agrees with the setting.
    std::remove("VR.XLT");
    Config.BackspaceIsDel = 1;
    LoadTranslateTable(TRANSLATE_OUTPUT);
    TranslateTable out = Identity();
    // With the setting on, the default output table maps 8 (backspace) to 127 (DEL); the input
    // table stays identity.
    out[8] = 127;
    EXPECT_EQ(ReadBytes("VR.XLT"), FileOf(Identity(), out));
    EXPECT_EQ(OutputTranslateTable[8], 127);
}

TEST_F(TranslateTest, SavingOneTableKeepsTheOther)
{
    TranslateTable in = Identity(), out = Identity();
    in[13] = 10;
    WriteBytes("VR.XLT", FileOf(in, out));
    LoadTranslateTable(TRANSLATE_INPUT);
    EXPECT_EQ(InputTranslateTable[13], 10);
    EXPECT_EQ(TranslateInput(13), 10);
    OutputTranslateTable[65] = 0;
    // This change is in memory only: saving the output table writes the input half as the file
    // already had it, still 13 to 10.
    InputTranslateTable[13] = 13;   // not saved
    ASSERT_EQ(SaveTranslateTable(TRANSLATE_OUTPUT), 0);
    out[65] = 0;
    EXPECT_EQ(ReadBytes("VR.XLT"), FileOf(in, out));
    EXPECT_EQ(OutputTranslate('A'), 0) << "the A key sends nothing";
}

TEST_F(TranslateTest, UnusableFilesAreReportedAndKept)
{
    struct Case { const char *what; std::vector<uint8_t> bytes; const char *said; };
    const Case cases[] = {
        {"too short", std::vector<uint8_t>(1000, 7), "VR.XLT: 1000 bytes, not 1024"},
        {"too long", std::vector<uint8_t>(2048, 7), "VR.XLT: 2048 bytes, not 1024"},
        {"empty", {}, "VR.XLT: 0 bytes, not 1024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("VR.XLT", c.bytes);
        // Zeroing both tables first shows that the identity values seen after the load were put
        // there by the load.
        InputTranslateTable.fill(0);
        OutputTranslateTable.fill(0);
        LoadTranslateTable(TRANSLATE_INPUT);
        EXPECT_NE(TranslateProblem().find(c.said), std::string::npos) << TranslateProblem();
        LoadTranslateTable(TRANSLATE_OUTPUT);
        EXPECT_EQ(InputTranslateTable, Identity()) << "the defaults stand in";
        EXPECT_EQ(OutputTranslateTable, Identity());
        EXPECT_EQ(ReadBytes("VR.XLT"), c.bytes) << "the user's file is left as it is";
    }
    // A save (the user's choice) writes a whole file from the tables in memory.
    OutputTranslateTable[66] = 0;
    // After the failed loads the tables are identity, so the file written is identity with output
    // entry 66 set to 0.
    ASSERT_EQ(SaveTranslateTable(TRANSLATE_OUTPUT), 0);
    TranslateTable out = Identity();
    out[66] = 0;
    EXPECT_EQ(ReadBytes("VR.XLT"), FileOf(Identity(), out));
}
