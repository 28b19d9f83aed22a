/*
 * Loads phone books written by other dialers, checks the fields each one yields, and checks that
 * saving rewrites only records marked modified. Every other byte of the file must stay as it was.
 * A file image starts as noise from Noise, and lists of Put, each some bytes at an offset, lay
 * down known header and record contents. Apply places a list either from the start of the file or
 * from a record's start. EntryFields maps field names to offsets in PhoneEntry, so FieldText and
 * SetField can read and change an entry by name. Random files of each format's size must load,
 * save and load again to the same entries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "book_fixture.h"

namespace {

// Loads `file` saved as BOOK, changes entries through `edit`, saves, and returns the file.
template <typename Edit>
std::vector<uint8_t> EditAndSave(int format, const std::vector<uint8_t> &file, Edit edit)
{
    // EXPECT is used rather than ASSERT, because gtest's ASSERT needs a function returning void. A
    // failed load or save therefore still returns the bytes for the caller to compare.
    WriteBytes("BOOK", file);
    EXPECT_EQ(LoadPhoneBook("BOOK"), format);
    edit(*Phone);
    EXPECT_EQ(SavePhoneBook("BOOK"), 0) << PhoneBookError();
    return ReadBytes("BOOK");
}

void ExpectStringsTerminated(const PhoneBook &b)
{
    // A length below the array size means the NUL falls inside the field; this is checked for
    // every string of every entry and for each dialing code.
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

namespace {

// Bytes laid into a file image.
struct Put {
    // Offset from the file start or from a record start, depending on the base that Apply is given
    // for the list holding it.
    size_t at;
    std::string bytes;
};

Put Z(size_t at, const char *s) { return {at, std::string(s) + '\0'}; }   // text and a NUL
Put Chars(size_t at, const char *s) { return {at, s}; }
// A length byte, then the text: Counted(0, "Q Board") puts 7 and then the seven characters.
Put Counted(size_t at, const char *s) { return {at, char(std::strlen(s)) + std::string(s)}; }
Put Raw(size_t at, std::initializer_list<uint8_t> b) { return {at, std::string(b.begin(), b.end())}; }
// Little-endian: Le16(98, 700) puts 0xBC at 98 and 0x02 at 99, as 700 is 0x02BC.
Put Le16(size_t at, unsigned v) { return Raw(at, {uint8_t(v), uint8_t(v >> 8)}); }
Put Le32(size_t at, uint32_t v)
{
    return Raw(at, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// The same put at `every` bytes, `count` times: one per code record or per entry record.
std::vector<Put> Every(size_t count, size_t every, const Put &p)
{
    // Every(10, 32, Raw(31, {0})) puts a zero at 31, 63, ... up to 31 + 9 * 32 = 319, the last
    // byte of each of ten 32-byte code slots.
    std::vector<Put> out;
    for (size_t i = 0; i < count; i++)
        out.push_back({p.at + i * every, p.bytes});
    return out;
}

// Appends b to a copy of a, so lists built by Every and literal lists join in one expression.
std::vector<Put> operator+(std::vector<Put> a, const std::vector<Put> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void Apply(std::vector<uint8_t> &img, size_t base, const std::vector<Put> &puts)
{
    // img.at throws on an offset past the image, so a wrong offset fails the test instead of
    // writing beyond the image.
    for (const Put &p : puts)
        for (size_t i = 0; i < p.bytes.size(); i++)
            img.at(base + p.at + i) = static_cast<uint8_t>(p.bytes[i]);
}

// An entry field (or "Code A".."Code J") by name, as text: numbers in decimal, letters as such.
struct FieldName {
    const char *name;
    size_t offset;
    size_t size;
    char kind;   // 's' string, 'c' letter, '1', '2', '4' unsigned/signed number of that width
};
const FieldName EntryFields[] = {
    {"Name", offsetof(PhoneEntry, Name), sizeof(PhoneEntry::Name), 's'},
    {"Number", offsetof(PhoneEntry, Number), sizeof(PhoneEntry::Number), 's'},
    {"EntrySpeed", offsetof(PhoneEntry, EntrySpeed), sizeof(PhoneEntry::EntrySpeed), '4'},
    {"EntryDataBits", offsetof(PhoneEntry, EntryDataBits), sizeof(PhoneEntry::EntryDataBits), '1'},
    {"EntryParity", offsetof(PhoneEntry, EntryParity), sizeof(PhoneEntry::EntryParity), '1'},
    {"EntryStopBits", offsetof(PhoneEntry, EntryStopBits), sizeof(PhoneEntry::EntryStopBits), '1'},
    {"Password", offsetof(PhoneEntry, Password), sizeof(PhoneEntry::Password), 's'},
    {"ScriptFile", offsetof(PhoneEntry, ScriptFile), sizeof(PhoneEntry::ScriptFile), 's'},
    {"Duplex", offsetof(PhoneEntry, Duplex), sizeof(PhoneEntry::Duplex), '1'},
    {"LastCall", offsetof(PhoneEntry, LastCall), sizeof(PhoneEntry::LastCall), 's'},
    {"Reserved", offsetof(PhoneEntry, Reserved), sizeof(PhoneEntry::Reserved), '1'},
    {"TotalCalls", offsetof(PhoneEntry, TotalCalls), sizeof(PhoneEntry::TotalCalls), '2'},
    {"EntryEmulation", offsetof(PhoneEntry, EntryEmulation), sizeof(PhoneEntry::EntryEmulation), 'c'},
    {"EntryProtocol", offsetof(PhoneEntry, EntryProtocol), sizeof(PhoneEntry::EntryProtocol), 'c'},
    {"InfoFile", offsetof(PhoneEntry, InfoFile), sizeof(PhoneEntry::InfoFile), 's'},
};

// An unknown name records a non-fatal failure and falls back to the first field, so the caller can
// go on.
const FieldName &Lookup(const std::string &name)
{
    for (const FieldName &f : EntryFields)
        if (name == f.name)
            return f;
    ADD_FAILURE() << "no field " << name;
    return EntryFields[0];
}

std::string FieldText(PhoneBook &b, int entry, const std::string &name)
{
    // rfind at position 0 is a starts-with test; the letter after "Code " picks the slot, 'A'
    // giving 0 and 'J' giving 9.
    if (name.rfind("Code ", 0) == 0)
        return b.DialingCodes[name[5] - 'A'];
    const FieldName &f = Lookup(name);
    // The field is reached by byte offset, and numbers are copied out with memcpy, which reads
    // them at any alignment.
    const char *m = reinterpret_cast<const char *>(&b.Entries[entry]) + f.offset;
    switch (f.kind) {
    case 's': return m;
    case 'c': return std::string(1, *m);
    // Single bytes read as unsigned: the OLD VR case's 0x44 in Reserved reads as "68".
    case '1': return std::to_string(static_cast<uint8_t>(*m));
    case '2': { uint16_t v; std::memcpy(&v, m, 2); return std::to_string(v); }
    // Kind '4' lands here and reads a signed 32-bit value.
    default: { int32_t v; std::memcpy(&v, m, 4); return std::to_string(v); }
    }
}

void SetField(PhoneBook &b, int entry, const std::string &name, const std::string &value)
{
    // Dialing codes are not part of an entry, so changing one returns before any entry is marked
    // modified.
    if (name.rfind("Code ", 0) == 0) {
        SetSlot(b.DialingCodes[name[5] - 'A'], value.c_str());
        return;
    }
    const FieldName &f = Lookup(name);
    char *m = reinterpret_cast<char *>(&b.Entries[entry]) + f.offset;
    // Parsed once for every kind but used only by the numeric ones; text with no leading number
    // gives 0.
    const long n = std::strtol(value.c_str(), nullptr, 10);
    switch (f.kind) {
    case 's': SetSlot(m, f.size, value.c_str()); break;
    case 'c': *m = value[0]; break;
    case '1': *m = static_cast<char>(n); break;
    case '2': { const auto v = static_cast<uint16_t>(n); std::memcpy(m, &v, 2); break; }
    default: { const auto v = static_cast<int32_t>(n); std::memcpy(m, &v, 4); break; }
    }
    // The modified mark is what makes saving write this record back.
    b.Entries[entry].Modified = 1;
}

// A field name as FieldText and SetField take it, with the text it should read as or is set to.
struct Value {
    const char *field;
    const char *text;
};

// One format: bytes of a file laid over noise, what loading makes of one entry, the changes
// made to it, and the bytes saving changes in the file.
struct FormatCase {
    const char *what;
    int format;
    size_t size;
    size_t record;            // where the entry's record starts
    int entry;
    std::vector<Put> file;    // offsets from the start of the file
    std::vector<Put> fields;  // offsets in the record
    std::vector<Value> loaded;
    std::vector<Value> edits;
    std::vector<Put> written; // offsets from the start of the file
    std::vector<Put> writtenFields;   // offsets in the record
    // Stored in Config.Speed before loading; the Procomm+ case expects its entry's speed to read
    // as this value.
    long configSpeed = 2400;
};

// Record starts follow each layout. OLD VR has ten 32-byte code slots, then 200 records of 103
// bytes: entry 1 starts at 320 + 103 = 423 and the file is 320 + 200 * 103 = 20920 bytes. PC+ TD
// has ten 25-byte codes and 74-byte records, so entry 5 is at 250 + 74 * 5, and Qmodem50 records
// are 119 bytes. Too-long values are cut on save: OLD VR's 41-character name goes back as its
// first 30 characters and a NUL, and Qmodem50's 23 digits as 19.
const FormatCase FormatCases[] = {
    {"OLD VR", FormatOldVr, 20920, 320 + 103, 1,
     // Code slots terminated and every record stored unmodified.
     Every(10, 32, Raw(31, {0})) + std::vector<Put>{Z(0, "9,")} + Every(200, 103, Raw(320 + 102, {0})),
     {Z(0, "Old Board"), Z(31, "555-0001"), Le32(52, 2400), Raw(56, {7, 1, 2}), Z(59, "pw"),
      Z(74, "OLD.CMD"), Raw(87, {1}), Z(88, "01/02/93"), Raw(97, {0x44}), Le16(98, 700),
      Raw(100, {'A', 'Z', 0})},
     {{"Code A", "9,"}, {"Name", "Old Board"}, {"Number", "555-0001"}, {"EntrySpeed", "2400"},
      {"EntryDataBits", "7"}, {"EntryParity", "1"}, {"EntryStopBits", "2"}, {"Password", "pw"},
      {"ScriptFile", "OLD.CMD"}, {"Duplex", "1"}, {"LastCall", "01/02/93"}, {"Reserved", "68"},
      {"TotalCalls", "700"}, {"EntryEmulation", "A"}, {"EntryProtocol", "Z"}, {"InfoFile", ""}},
     {{"Name", "A much longer name than thirty characters"}, {"Password", "fifteen chars!!"},
      {"TotalCalls", "800"}},
     {},
     {Z(0, "A much longer name than thirty"), Chars(59, "fifteen chars!"), Raw(73, {0}), Le16(98, 800)}},

    {"Qmodem, variant A", FormatQmodem, 23600, 0, 0, {},
     {Counted(0, "Q Board"), Counted(30, "555-0003"), Le16(50, 9600), Raw(52, {8}), Raw(54, {1}),
      Raw(56, {1}), Counted(57, "Q.SCR"), Counted(70, "03/04/95"), Le16(79, 12), Raw(85, {'Z', 'H'}),
      Counted(87, "qpw")},
     {{"Name", "Q Board"}, {"Number", "555-0003"}, {"EntrySpeed", "9600"}, {"EntryDataBits", "8"},
      {"EntryStopBits", "1"}, {"EntryParity", "1"}, {"ScriptFile", "Q.SCR"}, {"LastCall", "03/04/95"},
      {"TotalCalls", "12"}, {"EntryProtocol", "Z"}, {"Duplex", "1"}, {"Password", "qpw"}},
     {{"Name", "Renamed"}, {"EntrySpeed", "19200"}, {"EntryParity", "2"}, {"Duplex", "0"}},
     {},
     {Counted(0, "Renamed"), Le16(50, 19200), Raw(56, {2}), Raw(86, {'F'})}},

    {"Qmodem50", FormatQmodem50, 23800, 119 * 2, 2, {},
     {Counted(0, "Fifty"), Counted(28, "555-0050"), Counted(48, "pass"), Le32(63, 57600),
      Raw(67, {8, 1, 'N'}), Counted(71, "FIFTY.SCR"), Le16(91, 500), Raw(95, {'Y', 'H'})},
     {{"Name", "Fifty"}, {"Number", "555-0050"}, {"Password", "pass"}, {"EntrySpeed", "57600"},
      {"EntryDataBits", "8"}, {"EntryStopBits", "1"}, {"EntryParity", "0"}, {"ScriptFile", "FIFTY.SCR"},
      {"TotalCalls", "500"}, {"EntryProtocol", "Y"}, {"Duplex", "1"}, {"LastCall", ""}},
     {{"Number", "12345678901234567890123"}, {"EntrySpeed", "115200"}, {"EntryParity", "1"}},
     {},
     {Counted(28, "1234567890123456789"), Le32(63, 115200), Raw(69, {'E'})}},

    {"Boyan", FormatBoyan, 14000, 0, 0, {},
     {Counted(1, "Boyan Board"), Counted(31, "555-0004"), Counted(48, "B.SCR"), Raw(57, {4, 2, 'Z'}),
      Chars(60, "12/31"), Raw(65, {'A'})},
     {{"Name", "Boyan Board"}, {"Number", "555-0004"}, {"ScriptFile", "B.SCR"}, {"EntrySpeed", "9600"},
      {"EntryParity", "2"}, {"EntryProtocol", "Z"}, {"LastCall", "12/31"}, {"EntryEmulation", "A"},
      {"TotalCalls", "0"}, {"Duplex", "0"}, {"Password", ""}, {"EntryStopBits", "1"},
      {"EntryDataBits", "8"}},
     // No code for 57600: the stored code stays; last call and emulation are not written.
     {{"EntrySpeed", "57600"}, {"LastCall", "01/01"}, {"EntryEmulation", "T"}, {"EntryParity", "1"}},
     {},
     {Raw(58, {1})}},

    {"PC+ TD", FormatPcPlusTd, 15050, 250 + 74 * 5, 5,
     Every(10, 25, Raw(0, {0})) + std::vector<Put>{Z(0, "9,"), Chars(25, "12345678901234567890XYZW")},
     {Chars(0, "PC Board                 "), Chars(25, "555-0002             "), Le16(46, 2400),
      Raw(48, {1, 7, 1, 0}), Z(52, "PC.SCR"), Chars(61, "05/06/97"), Raw(72, {'X', 'V'})},
     {{"Code A", "9,"}, {"Code B", "12345678901234567890"}, {"Name", "PC Board"},
      {"Number", "555-0002"}, {"EntrySpeed", "2400"}, {"EntryParity", "2"}, {"EntryDataBits", "7"},
      {"EntryStopBits", "1"}, {"Duplex", "0"}, {"ScriptFile", "PC.SCR"}, {"LastCall", "05/06/97"},
      {"EntryProtocol", "X"}, {"EntryEmulation", "V"}},
     {{"Name", "Short"}, {"EntryParity", "1"}},
     // Code B goes back as the 20 characters it was read as.
     {Raw(25 + 20, {0})},
     {Z(0, "Short"), Z(25, "555-0002"), Raw(48, {2})}},

    {"Procomm+", FormatProcommPlus, 23050, 250, 0, Every(10, 25, Raw(3, {0})),
     {Z(0, "Plus"), Z(25, "555-0008"), Le16(46, 1200), Raw(48, {2, 8, 1, 1}), Z(52, "P.SCR")},
     {{"Name", "Plus"}, {"EntrySpeed", "14400"}, {"EntryParity", "1"}, {"Duplex", "1"}},
     {{"EntrySpeed", "300"}, {"ScriptFile", "LONGNAME.SCRIPT"}},
     {},
     {Z(52, "LONGNAME")},
     14400},

    {"Procomm", FormatProcomm, 6150, 150, 0, {},
     {Chars(0, "Procomm Board            "), Chars(25, "555-0005       "), Chars(40, "2400  "),
      Chars(46, "E71Y"), Chars(50, "PRO.SCR   ")},
     {{"Name", "Procomm Board"}, {"Number", "555-0005"}, {"EntrySpeed", "2400"}, {"EntryParity", "1"},
      {"EntryDataBits", "7"}, {"EntryStopBits", "1"}, {"Duplex", "1"}, {"ScriptFile", "PRO.SCR"}},
     {{"Name", "X"}, {"EntrySpeed", "19200"}, {"Duplex", "0"}},
     {},
     {Z(0, "X"), Z(25, "555-0005"), Z(40, "19200"), Chars(49, "N"), Z(50, "PRO.SCR")}},
};

} // namespace

class ForeignBookTest : public BookTest {};

TEST_F(ForeignBookTest, EachFormatLoadsItsFieldsAndWritesBackOnlyTheChangedRecord)
{
    for (const FormatCase &c : FormatCases) {
        SCOPED_TRACE(c.what);
        // Drops the book left by the previous case before the next format is loaded.
        delete Phone;
        Phone = nullptr;
        Config.Speed = c.configSpeed;
        std::vector<uint8_t> f = Noise(c.size);
        Apply(f, 0, c.file);
        Apply(f, c.record, c.fields);
        const std::vector<uint8_t> got = EditAndSave(c.format, f, [&](PhoneBook &b) {
            for (const Value &v : c.loaded)
                EXPECT_EQ(FieldText(b, c.entry, v.field), v.text) << v.field;
            for (const Value &v : c.edits)
                SetField(b, c.entry, v.field, v.text);
        });
        // The expected file is the original image with only the written bytes changed, so a change
        // to any other byte, even one in noise, fails the comparison.
        std::vector<uint8_t> expected = f;
        Apply(expected, 0, c.written);
        Apply(expected, c.record, c.writtenFields);
        EXPECT_EQ(got, expected) << Diff(expected, got);
        // Saving clears the modified flag of the records it wrote.
        EXPECT_EQ(Phone->Entries[c.entry].Modified, 0);
    }
}

TEST_F(ForeignBookTest, QmodemCodesLiveInQmodemPre)
{
    for (int format : {FormatQmodem, FormatQmodem50}) {
        SCOPED_TRACE(format);
        // Codes in QMODEM.PRE are read one per line, with CR LF or LF endings.
        WriteBytes("QMODEM.PRE", {'9', ',', '\r', '\n', '*', '7', '0', '\n'});
        const std::vector<uint8_t> got =
            EditAndSave(format, Noise(format == FormatQmodem ? 23600 : 23800), [](PhoneBook &b) {
                EXPECT_STREQ(b.DialingCodes[0], "9,");
                EXPECT_STREQ(b.DialingCodes[1], "*70");
                SetSlot(b.DialingCodes[2], "1,");
            });
        const std::vector<uint8_t> pre = ReadBytes("QMODEM.PRE");
        // Written back as ten LF-ended lines, the three codes then seven empty ones, with the
        // first line's CR dropped.
        EXPECT_EQ(std::string(pre.begin(), pre.end()), "9,\n*70\n1,\n\n\n\n\n\n\n\n");
    }
}

TEST_F(ForeignBookTest, QmodemVariantBChosenByTheFirstRecord)
{
    std::vector<uint8_t> f = Noise(23600);
    PutBytes(f, 56, {3});     // neither 0-2 nor a letter: variant B, parity unchanged
    // Variant B keeps the speed at offset 111 of a 118-byte record, so entry 0 reads 2400 from
    // here.
    PutLe16(f, 111, 2400);
    const size_t r = 118;
    PutCounted(f, r + 0, "B Board");
    PutCounted(f, r + 30, "1");
    // Parity letter 'O' loads as 2, and the edit to 1 below is written back as 'E'.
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
    // Counted strings at 57 and 87 sit in slots of 13 and 31 bytes. The length byte is held to the
    // slot size less one, then cut at the first NUL. A length byte of 200 at 57 becomes 12, and a
    // NUL as the fifth text byte makes it 4.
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

// The fields of a record are written back as loaded: for a noise record, as loading it
// again shows them.
PhoneEntry AsLoaded(int format, const std::vector<uint8_t> &f, int entry)
{
    PhoneBook fresh{};
    // The global Phone points at a scratch book for this load and is then put back, so the
    // caller's book keeps its edits.
    PhoneBook *saved = Phone;
    Phone = &fresh;
    WriteBytes("ORIG", f);
    EXPECT_EQ(LoadPhoneBook("ORIG"), format);
    Phone = saved;
    return fresh.Entries[entry];
}

TEST_F(ForeignBookTest, BoyanSpeedCodes)
{
    std::vector<uint8_t> f = Noise(14000);
    // Boyan records are 70 bytes, so entry 1 starts at 70; byte 57 holds a speed code and byte 58
    // the parity.
    const size_t r = 70;
    PutCounted(f, r + 1, "Fast");
    PutBytes(f, r + 57, {9});   // no such code: speed unchanged

    const std::vector<uint8_t> got = EditAndSave(FormatBoyan, f, [](PhoneBook &b) {
        EXPECT_EQ(b.Entries[1].EntrySpeed, 0) << "fresh table";
        b.Entries[1].EntrySpeed = 38400;
        b.Entries[1].EntryParity = 1;
        b.Entries[1].Modified = 1;
    });
    std::vector<uint8_t> expected = f;
    // 38400 is written as code 6, and parity 1 as 1.
    PutBytes(expected, r + 57, {6, 1});
    const PhoneEntry o = AsLoaded(FormatBoyan, f, 1);
    // Number and script are rewritten as counted strings of the text they loaded as, which can
    // differ from the lengths in the noise.
    PutCounted(expected, r + 31, o.Number);
    PutCounted(expected, r + 48, o.ScriptFile);
    EXPECT_EQ(got, expected) << Diff(expected, got);
}

TEST_F(ForeignBookTest, ProcommHoldsAHundredEntriesOverAClearedTable)
{
    std::vector<uint8_t> f = Noise(6150);
    // Procomm records are 60 bytes after a 150-byte table: 150 + 100 * 60 = 6150.
    auto rec = [](int i) { return 150 + static_cast<size_t>(i) * 60; };
    // Dots and blanks in name and number load as a free entry, while the speed text still reads as
    // 1200.
    PutChars(f, rec(1) + 0, "........................ ");
    PutChars(f, rec(1) + 25, ". ... ...-.... ");
    PutChars(f, rec(1) + 40, "  1200");
    PutChars(f, rec(1) + 46, "?x?N");

    // Config fills the cleared table: entries past the file's 100 carry speed 4800, and a
    // data-bits character that is not a digit leaves 8.
    Config.Speed = 4800;
    Config.DataBits = 8;
    const std::vector<uint8_t> got = EditAndSave(FormatProcomm, f, [](PhoneBook &b) {
        EXPECT_EQ(b.LastEntryIndex, 99);
        const PhoneEntry &empty = b.Entries[1];
        EXPECT_TRUE(EntryIsFree(empty));
        EXPECT_EQ(empty.EntrySpeed, 1200);
        EXPECT_EQ(empty.EntryDataBits, 8) << "not a digit: the cleared value stays";
        for (int i = 100; i < 200; i++) {
            ASSERT_TRUE(EntryIsFree(b.Entries[i]));
            ASSERT_EQ(b.Entries[i].EntrySpeed, 4800);
        }
        SetSlot(b.Entries[1].Name, "");
        b.Entries[1].Modified = 1;
        b.Entries[150].Modified = 1;   // beyond the file's 100 records
    });
    std::vector<uint8_t> expected = f;
    // The empty name and number go back as empty strings, the speed as "1200" with a NUL, and the
    // data bits as '8'.
    PutCStr(expected, rec(1) + 0, "");
    PutCStr(expected, rec(1) + 25, "");
    PutCStr(expected, rec(1) + 40, "1200");
    PutChars(expected, rec(1) + 47, "8");
    // Entry 1's parity letter '?' left the cleared parity (none) and goes back as "N".
    PutChars(expected, rec(1) + 46, "N");
    // Entry 1's stop bits came from the cleared table (1).
    PutChars(expected, rec(1) + 48, "1");
    // Its script: noise cut at the first blank-trimmed end, written back with a terminator.
    const PhoneEntry o = AsLoaded(FormatProcomm, f, 1);
    PutChars(expected, rec(1) + 50, o.ScriptFile);
    // A script that fills all ten bytes is written without a terminator.
    if (std::strlen(o.ScriptFile) < 10)
        PutBytes(expected, rec(1) + 50 + std::strlen(o.ScriptFile), {0});
    EXPECT_EQ(got, expected) << Diff(expected, got);
    EXPECT_EQ(Phone->Entries[150].Modified, 1) << "not in the file, not cleared";
}

TEST_F(ForeignBookTest, TelixIsConvertedToANewNativeBook)
{
    // Telix: a 64-byte header and 86-byte records, two of them here.
    std::vector<uint8_t> f = Noise(64 + 86 * 2);
    const size_t r = 64;
    PutCStr(f, r + 0, "Telix Board");
    PutCStr(f, r + 25, "555-0006");
    PutBytes(f, r + 42, {7});
    PutBytes(f, r + 44, {8, 1});
    PutCStr(f, r + 46, "TLX.SLT");
    PutBytes(f, r + 66, {0, 'Z'});
    PutCStr(f, r + 72, "tpw");
    // Record 1 has speed code 12 and emulation byte 3; it loads with Config's speed 2400 and
    // emulation 'A'.
    PutBytes(f, r + 86 + 42, {12});
    PutBytes(f, r + 86 + 66, {3});
    WriteBytes("TELIX.FON", f);
    // An existing TLX2VR makes the first answer fail, so the second answer, CONVERTED, is the name
    // used.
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
    // The converted book is native and 43920 bytes long, while the Telix file is left unchanged.
    EXPECT_EQ(Phone->BookFormat, FormatNative);
    EXPECT_EQ(ReadBytes("CONVERTED").size(), 43920u);

    const PhoneEntry &e = Phone->Entries[0];
    EXPECT_STREQ(e.Name, "Telix Board");
    EXPECT_STREQ(e.Number, "555-0006");
    // Speed code 7 reads as 57600, and emulation byte 0 as 'T'.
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
    // A 64-byte file is a header with no records; it converts to a book of free entries under the
    // answered name.
    WriteBytes("T64", std::vector<uint8_t>(64, 0));
    ScriptedUi::answers = {"TLX2VR"};
    ASSERT_EQ(LoadPhoneBook("T64"), FormatNative);
    EXPECT_STREQ(Config.PhoneFile, "TLX2VR");
    for (const PhoneEntry &e : Phone->Entries)
        ASSERT_TRUE(EntryIsFree(e));

    // Answering ESC to the name prompt abandons the load, which then returns -1.
    ScriptedUi::answers = {"\x1b"};
    EXPECT_EQ(LoadPhoneBook("T64"), -1);
}

TEST_F(ForeignBookTest, NonsenseOfEverySizeLoadsAndSaves)
{
    // One size per format, the last a Telix file of 250 records.
    const long long sizes[] = {43920, 20920, 15050, 23600, 14000, 6150, 23800, 23050, 64 + 86 * 250};
    uint32_t seed = 1;
    for (long long size : sizes) {
        SCOPED_TRACE(size);
        delete Phone;
        Phone = nullptr;
        // Each size gets its own seed, so the noise differs between formats.
        std::vector<uint8_t> f = Noise(static_cast<size_t>(size), seed++);
        WriteBytes("JUNK", f);
        // The conversion name is removed first, since an existing file is never overwritten and
        // the prompt would not take it.
        std::filesystem::remove("CONV");
        ScriptedUi::answers = {"CONV"};
        const int format = LoadPhoneBook("JUNK");
        ASSERT_GE(format, 1);
        ExpectStringsTerminated(*Phone);
        for (PhoneEntry &e : Phone->Entries)
            e.Modified = 1;
        EXPECT_EQ(SavePhoneBook("JUNK"), 0) << PhoneBookError();
        // The save keeps the file's size.
        EXPECT_EQ(ReadBytes("JUNK").size(), static_cast<size_t>(size));
        std::vector<PhoneEntry> first(Phone->Entries, Phone->Entries + PhoneEntryCount);
        delete Phone;
        Phone = nullptr;
        ScriptedUi::answers = {"CONV2"};
        std::filesystem::remove("CONV2");
        EXPECT_GE(LoadPhoneBook("JUNK"), 1) << "what we wrote loads again";
        // Loading what was written gives the entries that were written.
        for (int i = 0; i < PhoneEntryCount; i++) {
            PhoneEntry again = Phone->Entries[i];
            // Modified is copied across, so the byte comparison covers every other part of the
            // entry.
            again.Modified = first[i].Modified;
            ASSERT_EQ(std::memcmp(&again, &first[i], sizeof again), 0) << "entry " << i;
        }
    }
}
