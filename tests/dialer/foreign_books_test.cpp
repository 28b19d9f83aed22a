#include <gtest/gtest.h>

#include <filesystem>

#include "book_fixture.h"

namespace {

// Loads `file` saved as BOOK, changes entries through `edit`, saves, and returns the file.
template <typename Edit>
std::vector<uint8_t> EditAndSave(int format, const std::vector<uint8_t> &file, Edit edit)
{
    WriteBytes("BOOK", file);
    EXPECT_EQ(LoadPhoneBook("BOOK"), format);
    edit(*Phone);
    EXPECT_EQ(SavePhoneBook("BOOK"), 0) << PhoneBookError();
    return ReadBytes("BOOK");
}

void ExpectStringsTerminated(const PhoneBook &b)
{
    for (const PhoneEntry &e : b.Entries) {
        ASSERT_LT(std::strlen(e.Name), sizeof e.Name);
        ASSERT_LT(std::strlen(e.Number), sizeof e.Number);
        ASSERT_LT(std::strlen(e.Password), sizeof e.Password);
        ASSERT_LT(std::strlen(e.ScriptFile), sizeof e.ScriptFile);
        ASSERT_LT(std::strlen(e.LastCall), sizeof e.LastCall);
        ASSERT_LT(std::strlen(e.InfoFile), sizeof e.InfoFile);
    }
    for (const auto &code : b.DialingCodes)
        ASSERT_LT(std::strlen(code), sizeof code);
}

} // namespace

class ForeignBookTest : public BookTest {};

TEST_F(ForeignBookTest, OldVr)
{
    std::vector<uint8_t> f = Noise(20920);
    for (int c = 0; c < 10; c++)
        f[c * 32 + 31] = 0;
    PutCStr(f, 0, "9,");
    auto rec = [](int i) { return 320 + i * 103; };
    for (int i = 0; i < 200; i++)
        f[rec(i) + 102] = 0;   // stored unmodified
    const size_t r = rec(1);
    PutCStr(f, r + 0, "Old Board");
    PutCStr(f, r + 31, "555-0001");
    PutLe32(f, r + 52, 2400);
    PutBytes(f, r + 56, {7, 1, 2});
    PutCStr(f, r + 59, "pw");
    PutCStr(f, r + 74, "OLD.CMD");
    PutBytes(f, r + 87, {1});
    PutCStr(f, r + 88, "01/02/93");
    PutBytes(f, r + 97, {0x44});
    PutLe16(f, r + 98, 7);
    PutBytes(f, r + 100, {'A', 'Z', 0});

    const std::vector<uint8_t> got = EditAndSave(FormatOldVr, f, [](PhoneBook &b) {
        const PhoneEntry &e = b.Entries[1];
        EXPECT_STREQ(b.DialingCodes[0], "9,");
        EXPECT_STREQ(e.Name, "Old Board");
        EXPECT_STREQ(e.Number, "555-0001");
        EXPECT_EQ(e.EntrySpeed, 2400);
        EXPECT_EQ(e.EntryDataBits, 7);
        EXPECT_EQ(e.EntryParity, 1);
        EXPECT_EQ(e.EntryStopBits, 2);
        EXPECT_STREQ(e.Password, "pw");
        EXPECT_STREQ(e.ScriptFile, "OLD.CMD");
        EXPECT_EQ(e.Duplex, 1);
        EXPECT_STREQ(e.LastCall, "01/02/93");
        EXPECT_EQ(e.Reserved, 0x44);
        EXPECT_EQ(e.TotalCalls, 7);
        EXPECT_EQ(e.EntryEmulation, 'A');
        EXPECT_EQ(e.EntryProtocol, 'Z');
        EXPECT_STREQ(e.InfoFile, "");
        PhoneEntry &m = b.Entries[1];
        SetSlot(m.Name, "A much longer name than thirty characters");
        SetSlot(m.Password, "fifteen chars!!");
        m.TotalCalls = 8;
        m.Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutCStr(expected, r + 0, "A much longer name than thirty");
    PutChars(expected, r + 59, "fifteen chars!");
    PutBytes(expected, r + 73, {0});
    PutLe16(expected, r + 98, 8);
    EXPECT_EQ(got, expected) << Diff(expected, got);
    EXPECT_EQ(Phone->Entries[1].Modified, 0);
}

TEST_F(ForeignBookTest, QmodemVariantA)
{
    std::vector<uint8_t> f = Noise(23600);
    auto rec = [](int i) { return static_cast<size_t>(i) * 118; };
    const size_t r = rec(0);
    PutCounted(f, r + 0, "Q Board");
    PutCounted(f, r + 30, "555-0003");
    PutLe16(f, r + 50, 9600);
    PutBytes(f, r + 52, {8});
    PutBytes(f, r + 54, {1});
    PutBytes(f, r + 56, {1});
    PutCounted(f, r + 57, "Q.SCR");
    PutCounted(f, r + 70, "03/04/95");
    PutLe16(f, r + 79, 12);
    PutBytes(f, r + 85, {'Z', 'H'});
    PutCounted(f, r + 87, "qpw");
    WriteBytes("QMODEM.PRE", {'9', ',', '\r', '\n', '*', '7', '0', '\n'});

    const std::vector<uint8_t> got = EditAndSave(FormatQmodem, f, [](PhoneBook &b) {
        const PhoneEntry &e = b.Entries[0];
        EXPECT_STREQ(e.Name, "Q Board");
        EXPECT_STREQ(e.Number, "555-0003");
        EXPECT_EQ(e.EntrySpeed, 9600);
        EXPECT_EQ(e.EntryDataBits, 8);
        EXPECT_EQ(e.EntryStopBits, 1);
        EXPECT_EQ(e.EntryParity, 1);
        EXPECT_STREQ(e.ScriptFile, "Q.SCR");
        EXPECT_STREQ(e.LastCall, "03/04/95");
        EXPECT_EQ(e.TotalCalls, 12);
        EXPECT_EQ(e.EntryProtocol, 'Z');
        EXPECT_EQ(e.Duplex, 1);
        EXPECT_STREQ(e.Password, "qpw");
        EXPECT_STREQ(b.DialingCodes[0], "9,");
        EXPECT_STREQ(b.DialingCodes[1], "*70");
        PhoneEntry &m = b.Entries[0];
        SetSlot(m.Name, "Renamed");
        m.EntrySpeed = 19200;
        m.EntryParity = 2;
        m.Duplex = 0;
        m.Modified = 1;
        SetSlot(b.DialingCodes[2], "1,");
    });
    std::vector<uint8_t> expected = f;
    PutCounted(expected, r + 0, "Renamed");
    PutLe16(expected, r + 50, 19200);
    PutBytes(expected, r + 56, {2});
    PutBytes(expected, r + 86, {'F'});
    EXPECT_EQ(got, expected) << Diff(expected, got);
    const std::vector<uint8_t> pre = ReadBytes("QMODEM.PRE");
    EXPECT_EQ(std::string(pre.begin(), pre.end()), "9,\n*70\n1,\n\n\n\n\n\n\n\n");
}

TEST_F(ForeignBookTest, QmodemVariantBChosenByTheFirstRecord)
{
    std::vector<uint8_t> f = Noise(23600);
    PutBytes(f, 56, {3});     // neither 0-2 nor a letter: variant B, parity unchanged
    PutLe16(f, 111, 2400);
    const size_t r = 118;
    PutCounted(f, r + 0, "B Board");
    PutCounted(f, r + 30, "1");
    PutBytes(f, r + 56, {'O'});
    PutLe16(f, r + 50, 0xBEEF);   // variant A's speed place: not read
    PutLe16(f, r + 111, 14400);

    const std::vector<uint8_t> got = EditAndSave(FormatQmodem, f, [](PhoneBook &b) {
        EXPECT_EQ(b.Entries[0].EntrySpeed, 2400);
        EXPECT_EQ(b.Entries[0].EntryParity, 0);
        EXPECT_STREQ(b.Entries[0].LastCall, "");
        EXPECT_EQ(b.Entries[1].EntrySpeed, 14400);
        EXPECT_EQ(b.Entries[1].EntryParity, 2);
        EXPECT_STREQ(b.Entries[1].LastCall, "");
        PhoneEntry &m = b.Entries[1];
        m.EntrySpeed = 115200;   // too big for the file's field: stored value stays
        m.EntryParity = 1;
        m.Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutBytes(expected, r + 56, {'E'});
    // Fields written back with the values they were read as.
    const uint8_t duplex = f[r + 86] == 'H' ? 'H' : 'F';
    PutBytes(expected, r + 86, {duplex});
    const size_t lp[][2] = {{57, 13}, {87, 31}};
    for (const auto &slot : lp) {
        const size_t len = std::min<size_t>(f[r + slot[0]], slot[1] - 1);
        size_t cut = 0;
        while (cut < len && f[r + slot[0] + 1 + cut] != 0)
            cut++;
        expected[r + slot[0]] = static_cast<uint8_t>(cut);
    }
    EXPECT_EQ(got, expected) << Diff(expected, got);
}

TEST_F(ForeignBookTest, Qmodem50)
{
    std::vector<uint8_t> f = Noise(23800);
    const size_t r = 119 * 2;
    PutCounted(f, r + 0, "Fifty");
    PutCounted(f, r + 28, "555-0050");
    PutCounted(f, r + 48, "pass");
    PutLe32(f, r + 63, 57600);
    PutBytes(f, r + 67, {8, 1, 'N'});
    PutCounted(f, r + 71, "FIFTY.SCR");
    PutLe16(f, r + 91, 500);
    PutBytes(f, r + 95, {'Y', 'H'});

    const std::vector<uint8_t> got = EditAndSave(FormatQmodem50, f, [](PhoneBook &b) {
        const PhoneEntry &e = b.Entries[2];
        EXPECT_STREQ(e.Name, "Fifty");
        EXPECT_STREQ(e.Number, "555-0050");
        EXPECT_STREQ(e.Password, "pass");
        EXPECT_EQ(e.EntrySpeed, 57600);
        EXPECT_EQ(e.EntryDataBits, 8);
        EXPECT_EQ(e.EntryStopBits, 1);
        EXPECT_EQ(e.EntryParity, 0);
        EXPECT_STREQ(e.ScriptFile, "FIFTY.SCR");
        EXPECT_EQ(e.TotalCalls, 500);
        EXPECT_EQ(e.EntryProtocol, 'Y');
        EXPECT_EQ(e.Duplex, 1);
        PhoneEntry &m = b.Entries[2];
        SetSlot(m.Number, "12345678901234567890123");
        m.EntrySpeed = 115200;
        m.EntryParity = 1;
        m.Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutCounted(expected, r + 28, "1234567890123456789");
    PutLe32(expected, r + 63, 115200);
    PutBytes(expected, r + 69, {'E'});
    EXPECT_EQ(got, expected) << Diff(expected, got);
    EXPECT_TRUE(std::filesystem::exists("QMODEM.PRE"));
}

TEST_F(ForeignBookTest, Boyan)
{
    std::vector<uint8_t> f = Noise(14000);
    auto rec = [](int i) { return static_cast<size_t>(i) * 70; };
    PutCounted(f, rec(0) + 1, "Boyan Board");
    PutCounted(f, rec(0) + 31, "555-0004");
    PutCounted(f, rec(0) + 48, "B.SCR");
    PutBytes(f, rec(0) + 57, {4, 2, 'Z'});
    PutChars(f, rec(0) + 60, "12/31");
    PutBytes(f, rec(0) + 65, {'A'});
    PutCounted(f, rec(1) + 1, "Fast");
    PutBytes(f, rec(1) + 57, {9});   // no such code: speed unchanged

    Config.Speed = 1200;
    const std::vector<uint8_t> got = EditAndSave(FormatBoyan, f, [](PhoneBook &b) {
        const PhoneEntry &e = b.Entries[0];
        EXPECT_STREQ(e.Name, "Boyan Board");
        EXPECT_STREQ(e.Number, "555-0004");
        EXPECT_STREQ(e.ScriptFile, "B.SCR");
        EXPECT_EQ(e.EntrySpeed, 9600);
        EXPECT_EQ(e.EntryParity, 2);
        EXPECT_EQ(e.EntryProtocol, 'Z');
        EXPECT_STREQ(e.LastCall, "12/31");
        EXPECT_EQ(e.EntryEmulation, 'A');
        EXPECT_EQ(e.TotalCalls, 0);
        EXPECT_EQ(e.Duplex, 0);
        EXPECT_EQ(e.EntryStopBits, 1);
        EXPECT_EQ(e.EntryDataBits, 8);
        EXPECT_EQ(b.Entries[1].EntrySpeed, 0) << "fresh table";
        b.Entries[0].EntrySpeed = 57600;   // no code for it: the stored code stays
        SetSlot(b.Entries[0].LastCall, "01/01");   // not written back
        b.Entries[0].Modified = 1;
        b.Entries[1].EntrySpeed = 38400;
        b.Entries[1].EntryParity = 1;
        b.Entries[1].Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutBytes(expected, rec(1) + 57, {6, 1});
    // Entry 1's other mapped fields go back as read from the noise.
    PhoneBook fresh{};
    PhoneBook *saved = Phone;
    Phone = &fresh;
    WriteBytes("ORIG", f);
    ASSERT_EQ(LoadPhoneBook("ORIG"), FormatBoyan);
    Phone = saved;
    const PhoneEntry &o = fresh.Entries[1];
    PutCounted(expected, rec(1) + 31, o.Number);
    PutCounted(expected, rec(1) + 48, o.ScriptFile);
    EXPECT_EQ(got, expected) << Diff(expected, got);
}

TEST_F(ForeignBookTest, PcPlusTd)
{
    std::vector<uint8_t> f = Noise(15050);
    for (int c = 0; c < 10; c++)
        PutBytes(f, c * 25, {0});
    PutCStr(f, 0, "9,");
    PutChars(f, 25, "12345678901234567890XYZW");
    const size_t r = 250 + 74 * 5;
    PutChars(f, r + 0, "PC Board                 ");
    PutChars(f, r + 25, "555-0002             ");
    PutLe16(f, r + 46, 2400);
    PutBytes(f, r + 48, {1, 7, 1, 0});
    PutCStr(f, r + 52, "PC.SCR");
    PutChars(f, r + 61, "05/06/97");
    PutBytes(f, r + 72, {'X', 'V'});
    const size_t r2 = 250 + 74 * 6;
    PutBytes(f, r2 + 48, {3});

    const std::vector<uint8_t> got = EditAndSave(FormatPcPlusTd, f, [](PhoneBook &b) {
        EXPECT_STREQ(b.DialingCodes[0], "9,");
        EXPECT_STREQ(b.DialingCodes[1], "12345678901234567890");
        const PhoneEntry &e = b.Entries[5];
        EXPECT_STREQ(e.Name, "PC Board");
        EXPECT_STREQ(e.Number, "555-0002");
        EXPECT_EQ(e.EntrySpeed, 2400);
        EXPECT_EQ(e.EntryParity, 2) << "1 is odd in this format";
        EXPECT_EQ(e.EntryDataBits, 7);
        EXPECT_EQ(e.EntryStopBits, 1);
        EXPECT_EQ(e.Duplex, 0);
        EXPECT_STREQ(e.ScriptFile, "PC.SCR");
        EXPECT_STREQ(e.LastCall, "05/06/97");
        EXPECT_EQ(e.EntryProtocol, 'X');
        EXPECT_EQ(e.EntryEmulation, 'V');
        EXPECT_EQ(b.Entries[6].EntryParity, 0) << "larger values read as none";
        PhoneEntry &m = b.Entries[5];
        SetSlot(m.Name, "Short");
        m.EntryParity = 1;
        m.Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutBytes(expected, 25 + 20, {0});   // code B stored as the 20 characters it was read as
    PutCStr(expected, r + 0, "Short");
    PutCStr(expected, r + 25, "555-0002");
    PutBytes(expected, r + 48, {2});
    EXPECT_EQ(got, expected) << Diff(expected, got);
}

TEST_F(ForeignBookTest, ProcommPlusTakesTheSpeedFromTheConfiguration)
{
    std::vector<uint8_t> f = Noise(23050);
    for (int c = 0; c < 10; c++)
        PutBytes(f, c * 25 + 3, {0});
    const size_t r = 250 + 114 * 0;
    PutCStr(f, r + 0, "Plus");
    PutCStr(f, r + 25, "555-0008");
    PutLe16(f, r + 46, 1200);
    PutBytes(f, r + 48, {2, 8, 1, 1});
    PutCStr(f, r + 52, "P.SCR");

    Config.Speed = 14400;
    const std::vector<uint8_t> got = EditAndSave(FormatProcommPlus, f, [](PhoneBook &b) {
        const PhoneEntry &e = b.Entries[0];
        EXPECT_STREQ(e.Name, "Plus");
        EXPECT_EQ(e.EntrySpeed, 14400);
        EXPECT_EQ(e.EntryParity, 1);
        EXPECT_EQ(e.Duplex, 1);
        PhoneEntry &m = b.Entries[0];
        m.EntrySpeed = 300;
        SetSlot(m.ScriptFile, "LONGNAME.SCRIPT");
        m.Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    PutCStr(expected, r + 52, "LONGNAME");
    // Code records are rewritten as read (each held a terminator within 20 characters).
    EXPECT_EQ(got, expected) << Diff(expected, got);
}

TEST_F(ForeignBookTest, Procomm)
{
    std::vector<uint8_t> f = Noise(6150);
    auto rec = [](int i) { return 150 + static_cast<size_t>(i) * 60; };
    PutChars(f, rec(0) + 0, "Procomm Board            ");
    PutChars(f, rec(0) + 25, "555-0005       ");
    PutChars(f, rec(0) + 40, "2400  ");
    PutChars(f, rec(0) + 46, "E71Y");
    PutChars(f, rec(0) + 50, "PRO.SCR   ");
    PutChars(f, rec(1) + 0, "........................ ");
    PutChars(f, rec(1) + 25, ". ... ...-.... ");
    PutChars(f, rec(1) + 40, "  1200");
    PutChars(f, rec(1) + 46, "?x?N");

    Config.Speed = 4800;
    Config.DataBits = 8;
    const std::vector<uint8_t> got = EditAndSave(FormatProcomm, f, [](PhoneBook &b) {
        EXPECT_EQ(b.LastEntryIndex, 99);
        const PhoneEntry &e = b.Entries[0];
        EXPECT_STREQ(e.Name, "Procomm Board");
        EXPECT_STREQ(e.Number, "555-0005");
        EXPECT_EQ(e.EntrySpeed, 2400);
        EXPECT_EQ(e.EntryParity, 1);
        EXPECT_EQ(e.EntryDataBits, 7);
        EXPECT_EQ(e.EntryStopBits, 1);
        EXPECT_EQ(e.Duplex, 1);
        EXPECT_STREQ(e.ScriptFile, "PRO.SCR");
        const PhoneEntry &empty = b.Entries[1];
        EXPECT_TRUE(EntryIsFree(empty));
        EXPECT_EQ(empty.EntrySpeed, 1200);
        EXPECT_EQ(empty.EntryDataBits, 8) << "not a digit: the cleared value stays";
        for (int i = 100; i < 200; i++) {
            ASSERT_TRUE(EntryIsFree(b.Entries[i]));
            ASSERT_EQ(b.Entries[i].EntrySpeed, 4800);
        }
        PhoneEntry &m = b.Entries[0];
        SetSlot(m.Name, "X");
        m.EntrySpeed = 19200;
        m.Duplex = 0;
        m.Modified = 1;
        SetSlot(b.Entries[1].Name, "");
        b.Entries[1].Modified = 1;
        b.Entries[150].Modified = 1;   // beyond the file's 100 records
    });
    std::vector<uint8_t> expected = f;
    PutCStr(expected, rec(0) + 0, "X");
    PutCStr(expected, rec(0) + 25, "555-0005");
    PutCStr(expected, rec(0) + 40, "19200");
    PutChars(expected, rec(0) + 49, "N");
    PutCStr(expected, rec(0) + 50, "PRO.SCR");
    PutCStr(expected, rec(1) + 0, "");
    PutCStr(expected, rec(1) + 25, "");
    PutCStr(expected, rec(1) + 40, "1200");
    PutChars(expected, rec(1) + 47, "8");
    // Entry 1's parity letter '?' left the cleared parity (none) and goes back as "N".
    PutChars(expected, rec(1) + 46, "N");
    // Entry 1's stop bits came from the cleared table (1).
    PutChars(expected, rec(1) + 48, "1");
    // Its script: noise cut at the first blank-trimmed end, written back with a terminator.
    PhoneBook fresh{};
    PhoneBook *saved = Phone;
    Phone = &fresh;
    WriteBytes("ORIG", f);
    ASSERT_EQ(LoadPhoneBook("ORIG"), FormatProcomm);
    Phone = saved;
    PutChars(expected, rec(1) + 50, fresh.Entries[1].ScriptFile);
    if (std::strlen(fresh.Entries[1].ScriptFile) < 10)
        PutBytes(expected, rec(1) + 50 + std::strlen(fresh.Entries[1].ScriptFile), {0});
    EXPECT_EQ(got, expected) << Diff(expected, got);
    EXPECT_EQ(Phone->Entries[150].Modified, 1) << "not in the file, not cleared";
}

TEST_F(ForeignBookTest, TelixIsConvertedToANewNativeBook)
{
    std::vector<uint8_t> f = Noise(64 + 86 * 2);
    const size_t r = 64;
    PutCStr(f, r + 0, "Telix Board");
    PutCStr(f, r + 25, "555-0006");
    PutBytes(f, r + 42, {7});
    PutBytes(f, r + 44, {8, 1});
    PutCStr(f, r + 46, "TLX.SLT");
    PutBytes(f, r + 66, {0, 'Z'});
    PutCStr(f, r + 72, "tpw");
    PutBytes(f, r + 86 + 42, {12});
    PutBytes(f, r + 86 + 66, {3});
    WriteBytes("TELIX.FON", f);
    WriteBytes("TLX2VR", {1});
    SetSlot(Config.PhoneFile, "TELIX.FON");
    Config.Speed = 2400;
    Config.Parity = 2;

    ScriptedUi::answers = {"TLX2VR", "CONVERTED"};
    ASSERT_EQ(OpenPhoneBook(), 0);
    EXPECT_EQ(ScriptedUi::titles[0], "Telix phone directories must be converted to VR format|TLX2VR|2");
    EXPECT_EQ(ScriptedUi::statuses[0],
              "\xB1 Enter a new name for the converted Telix phone directory        \xB1 ESC=Abort \xB1");
    EXPECT_EQ(ReadBytes("TLX2VR"), std::vector<uint8_t>({1})) << "an existing file is never overwritten";
    EXPECT_EQ(ReadBytes("TELIX.FON"), f);
    EXPECT_STREQ(Config.PhoneFile, "CONVERTED");
    EXPECT_EQ(Phone->BookFormat, FormatNative);
    EXPECT_EQ(ReadBytes("CONVERTED").size(), 43920u);

    const PhoneEntry &e = Phone->Entries[0];
    EXPECT_STREQ(e.Name, "Telix Board");
    EXPECT_STREQ(e.Number, "555-0006");
    EXPECT_EQ(e.EntrySpeed, 57600);
    EXPECT_EQ(e.EntryDataBits, 8);
    EXPECT_EQ(e.EntryStopBits, 1);
    EXPECT_EQ(e.EntryParity, 2) << "parity is not read";
    EXPECT_STREQ(e.ScriptFile, "TLX.SLT");
    EXPECT_EQ(e.EntryEmulation, 'T');
    EXPECT_EQ(e.EntryProtocol, 'Z');
    EXPECT_STREQ(e.Password, "tpw");
    EXPECT_EQ(Phone->Entries[1].EntrySpeed, 2400);
    EXPECT_EQ(Phone->Entries[1].EntryEmulation, 'A');
    EXPECT_TRUE(EntryIsFree(Phone->Entries[2]));
}

TEST_F(ForeignBookTest, EmptyTelixBookAndEsc)
{
    WriteBytes("T64", std::vector<uint8_t>(64, 0));
    ScriptedUi::answers = {"TLX2VR"};
    ASSERT_EQ(LoadPhoneBook("T64"), FormatNative);
    EXPECT_STREQ(Config.PhoneFile, "TLX2VR");
    for (const PhoneEntry &e : Phone->Entries)
        ASSERT_TRUE(EntryIsFree(e));

    ScriptedUi::answers = {"\x1b"};
    EXPECT_EQ(LoadPhoneBook("T64"), -1);
}

TEST_F(ForeignBookTest, NonsenseOfEverySizeLoadsAndSaves)
{
    const long long sizes[] = {43920, 20920, 15050, 23600, 14000, 6150, 23800, 23050, 64 + 86 * 250};
    uint32_t seed = 1;
    for (long long size : sizes) {
        SCOPED_TRACE(size);
        delete Phone;
        Phone = nullptr;
        std::vector<uint8_t> f = Noise(static_cast<size_t>(size), seed++);
        WriteBytes("JUNK", f);
        std::filesystem::remove("CONV");
        ScriptedUi::answers = {"CONV"};
        const int format = LoadPhoneBook("JUNK");
        ASSERT_GE(format, 1);
        ExpectStringsTerminated(*Phone);
        for (PhoneEntry &e : Phone->Entries)
            e.Modified = 1;
        EXPECT_EQ(SavePhoneBook("JUNK"), 0) << PhoneBookError();
        EXPECT_EQ(ReadBytes("JUNK").size(), static_cast<size_t>(size));
        delete Phone;
        Phone = nullptr;
        ScriptedUi::answers = {"CONV2"};
        std::filesystem::remove("CONV2");
        EXPECT_GE(LoadPhoneBook("JUNK"), 1) << "what we wrote loads again";
    }
}
