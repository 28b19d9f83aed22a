/*
 * These tests check the modem database in four ways: the built VR.MDM file decodes to the same
 * entries that ParseModemSource reads from data/modems.txt, and EncodeModemEntry puts each field
 * at a fixed byte offset. DecodeModemFile keeps the entries that lie wholly before any damage and
 * refuses lengths that run past the data. ParseModemSource reports errors as "line N: ..."
 * messages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/modem_database.h"

namespace {

// Reads a whole file as bytes; if the file can't be opened, the result is empty text rather than
// an error.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ModemDatabase, BuiltFileDecodesToTheSource)
{
    std::vector<ModemEntry> source, built;
    std::string error;
    // The source is read from the source tree and the binary file from the build tree, so the
    // build must have produced VR.MDM before this runs.
    ASSERT_EQ(ParseModemSource(ReadAll(std::string(VR_TEST_SOURCE_DIR) + "/../data/modems.txt"), source,
                               error), 0) << error;
    ASSERT_EQ(ReadModemFile(std::string(VR_BINARY_DIR) + "/data/VR.MDM", built, error), 0) << error;
    EXPECT_EQ(built, source);
    // The list must hold at least 15 entries and no more than ModemListMax.
    ASSERT_GE(source.size(), 15u);
    EXPECT_LE(source.size(), ModemListMax);
    bool nullModem = false, pipe = false;
    for (const ModemEntry &e : source) {
        nullModem = nullModem || e.name == "Null modem / direct connection";
        pipe = pipe || e.name.find("named pipe") != std::string::npos;
        EXPECT_LE(e.name.size(), 40u) << e.name << ": the list shows 40 columns";
    }
    EXPECT_TRUE(nullModem);
    EXPECT_TRUE(pipe);
}

TEST(ModemDatabase, RecordLayout)
{
    ModemEntry e;
    e.name = "Test modem";
    e.speed = 38400;
    e.lockedPort = 1;
    e.init = "AT&F^M";
    e.dialPrefix = "ATDP";
    e.connect = "CONNECT";
    e.noConnect[3] = "NO CARRIER";
    e.error = "ERROR";
    e.permanentInit = "AT&W";
    e.notes = "line 1\nline 2";
    const std::vector<uint8_t> bytes = EncodeModemEntry(e);
    ASSERT_EQ(bytes.size(), ModemRecordSize + 4 + 13);
    struct Field { size_t offset; std::string text; };
    const Field fields[] = {
        {0, "Test modem"}, {71, "AT&F^M"}, {132, "ATDP"}, {228, "CONNECT"},
        {302, "NO CARRIER"}, {323, "ERROR"}, {342, "AT&Wline 1\nline 2"},
    };
    for (const Field &f : fields)
        EXPECT_EQ(std::string(bytes.begin() + f.offset, bytes.begin() + f.offset + f.text.size()), f.text);
    // Speed is stored as three little-endian bytes at 61: 38400 is 0x009600, so the bytes are
    // 0x00, 0x96, 0x00.
    EXPECT_EQ(bytes[61] | bytes[62] << 8 | bytes[63] << 16, 38400);
    EXPECT_EQ(bytes[69], 1);
    // The two text lengths sit at 334 and 338, and the texts follow one another from 342.
    EXPECT_EQ(bytes[334], 4);
    EXPECT_EQ(bytes[338], 13);
}

TEST(ModemDatabase, DamagedFilesKeepTheWholeEntriesBeforeTheDamage)
{
    ModemEntry a, b;
    a.name = "A";
    b.name = "B";
    b.notes = "notes";
    std::vector<uint8_t> file = EncodeModemEntry(a);
    const std::vector<uint8_t> second = EncodeModemEntry(b);
    file.insert(file.end(), second.begin(), second.end());
    struct Case { size_t size; size_t whole; const char *what; };
    const Case cases[] = {
        {file.size(), 2, "whole"},
        {file.size() - 1, 1, "second text cut"},
        {ModemRecordSize + 100, 1, "second record cut"},
        {0, 0, "empty"},
    };
    for (const Case &c : cases) {
        std::vector<ModemEntry> entries;
        std::string error;
        const int result = DecodeModemFile(file.data(), c.size, entries, error);
        // Only a whole or empty input returns 0; a cut returns -1 but still keeps the entries that
        // were complete before the cut.
        EXPECT_EQ(result, c.whole == 2 || c.size == 0 ? 0 : -1) << c.what;
        EXPECT_EQ(entries.size(), c.whole) << c.what;
    }
    // A text length beyond the limit is refused, not trusted.
    std::vector<uint8_t> bad = EncodeModemEntry(a);
    // Entry A has no permanent-init text, so this byte next to its length at 334 turns a zero
    // length into one far past the end of the data.
    bad[335] = 0x40;
    std::vector<ModemEntry> entries;
    std::string error;
    EXPECT_EQ(DecodeModemFile(bad.data(), bad.size(), entries, error), -1);
    EXPECT_TRUE(entries.empty());
}

TEST(ModemDatabase, SourceErrorsNameTheLine)
{
    struct Case { const char *text; const char *error; };
    // The colour cases show that a value is checked for a number before the key is looked up.
    // Comment lines still count toward the line number.
    const Case cases[] = {
        {"speed = 1\n", "line 1: expected [name] or key = value"},
        {"[A]\nconnect = CONNECTED NOW\n", "line 2: connect longer than 10 characters"},
        {"[A]\nspeed = fast\n", "line 2: speed needs a number"},
        {"[A]\n# note\ncolour = x\n", "line 3: colour needs a number"},
        {"[A]\ncolour = 3\n", "line 2: unknown key colour"},
    };
    for (const Case &c : cases) {
        std::vector<ModemEntry> entries;
        std::string error;
        EXPECT_EQ(ParseModemSource(c.text, entries, error), -1) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::vector<ModemEntry> entries;
    std::string error;
    ASSERT_EQ(ParseModemSource("[A]\nnotes = one\\ntwo \\\\ three\n", entries, error), 0);
    EXPECT_EQ(entries[0].notes, "one\ntwo \\ three");
}
