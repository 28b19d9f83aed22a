/*
 * Checks the phone-book layer directly: the byte layout of one entry, recognition of book formats
 * by file size, and loading, saving, inserting and adding entries through the BookTest fixture. A
 * native book is 43920 bytes, which is 320 bytes of ten 32-byte dialing codes followed by 200
 * entries of 218 bytes; every offset below comes from that layout. Prompts and notices go through
 * ScriptedUi, whose queued answers stand in for typed input and whose recorded titles, statuses
 * and notices are what the tests assert.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "book_fixture.h"
#include "dialer/phone_entry.h"

namespace {

// Fills every field with a value distinct from zero, so a field the codec skipped or misplaced
// would show up in the golden bytes.
PhoneEntry SampleEntry()
{
    PhoneEntry e{};
    SetSlot(e.Name, "Night Owl BBS");
    SetSlot(e.Number, "A1-555-0199");
    e.EntrySpeed = 38400;
    e.EntryDataBits = 7;
    e.EntryParity = 1;
    e.EntryStopBits = 2;
    SetSlot(e.Password, "secret");
    SetSlot(e.ScriptFile, "OWL.CMD");
    e.Duplex = 1;
    SetSlot(e.LastCall, "12/16/26");
    e.Reserved = 0x5C;
    e.TotalCalls = 0x1234;
    e.EntryEmulation = 'V';
    e.EntryProtocol = 'Z';
    e.Modified = 1;
    SetSlot(e.InfoFile, "OWL.TXT");
    return e;
}

// Builds a fixed-width string slot: the text followed by zeros up to n, the same zero-filled form
// the encoder must write.
std::vector<uint8_t> Slot(const char *s, size_t n)
{
    std::vector<uint8_t> v(n, 0);
    std::memcpy(v.data(), s, std::strlen(s));
    return v;
}

} // namespace

TEST(PhoneEntryCodec, GoldenBytes)
{
    struct Row { const char *field; size_t offset; std::vector<uint8_t> bytes; };
    // Each row names a field, its byte offset and its exact bytes; strings take their full slot
    // width, so Name fills bytes 0 to 30 and Number starts at 31.
    const Row rows[] = {
        {"Name", 0, Slot("Night Owl BBS", 31)},
        {"Number", 31, Slot("A1-555-0199", 41)},
        {"EntrySpeed", 72, {0x00, 0x96, 0x00, 0x00}},
        {"EntryDataBits", 76, {7}},
        {"EntryParity", 77, {1}},
        {"EntryStopBits", 78, {2}},
        {"Password", 79, Slot("secret", 31)},
        {"ScriptFile", 110, Slot("OWL.CMD", 31)},
        {"Duplex", 141, {1}},
        {"LastCall", 142, Slot("12/16/26", 9)},
        {"reserved", 151, {0x5C}},
        {"TotalCalls", 152, {0x34, 0x12}},
        {"EntryEmulation", 154, {'V'}},
        {"EntryProtocol", 155, {'Z'}},
        {"Modified", 156, {1}},
        {"InfoFile", 157, Slot("OWL.TXT", 61)},
    };
    std::vector<uint8_t> expected;
    for (const Row &r : rows) {
        // Checks that the rows are contiguous, so a wrong offset or slot width fails here, before
        // any encoding.
        ASSERT_EQ(expected.size(), r.offset) << r.field;
        expected.insert(expected.end(), r.bytes.begin(), r.bytes.end());
    }
    ASSERT_EQ(expected.size(), 218u);

    // The buffer starts as 0xEE, so any byte the encoder leaves unwritten differs from the
    // expected zeros.
    std::vector<uint8_t> out(218, 0xEE);
    EncodePhoneEntry(SampleEntry(), out.data());
    EXPECT_EQ(out, expected) << Diff(out, expected);

    PhoneEntry back{};
    // Decoding the golden bytes and encoding them again must give the same 218 bytes, which proves
    // the two directions agree.
    DecodePhoneEntry(back, expected.data());
    std::vector<uint8_t> again(218);
    EncodePhoneEntry(back, again.data());
    EXPECT_EQ(again, expected);
    EXPECT_EQ(back.TotalCalls, 0x1234);
    EXPECT_STREQ(back.LastCall, "12/16/26");
}

TEST(PhoneFormat, RecognisedBySizeAlone)
{
    struct Case { long long size; int format; const char *name; };
    // The format number depends only on the size. Format 6 accepts 64 plus any multiple of 86: 150
    // is 64 + 86 and passes, while 149 and 65 do not. Sizes that match nothing give format 0, and
    // formats 0 and 6 both have an empty name.
    const Case cases[] = {
        {43920, 9, "Vantorel"}, {20920, 1, "OLD VR"}, {15050, 2, "PC+ TD"},
        {23600, 3, "Qmodem"}, {14000, 4, "Boyan"}, {6150, 5, "Procomm"},
        {23800, 7, "Qmodem50"}, {23050, 8, "Procomm+"},
        {64, 6, ""}, {150, 6, ""}, {64 + 86 * 200, 6, ""}, {64 + 86 * 1000, 6, ""},
        {63, 0, ""}, {0, 0, ""}, {65, 0, ""}, {43921, 0, ""}, {149, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PhoneFormatOfSize(c.size), c.format) << c.size;
        EXPECT_STREQ(PhoneFormatName(c.format), c.name) << c.size;
    }
}

TEST_F(BookTest, MissingBookIsCreatedWithTheSampleEntry)
{
    Config.Speed = 9600;
    Config.Emulation = 0;
    // VRFON is absent, so opening it creates a new native book.
    ASSERT_EQ(OpenPhoneBook(), 0);
    EXPECT_EQ(Phone->BookFormat, FormatNative);
    const std::vector<uint8_t> file = ReadBytes("VRFON");
    ASSERT_EQ(file.size(), 43920u);
    // The first 320 bytes hold the ten dialing codes, which all start blank.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 320), std::vector<uint8_t>(320, 0));

    const PhoneEntry &s = Phone->Entries[0];
    EXPECT_FALSE(EntryIsFree(s));
    // The sample entry in slot 0 is stored as 8 data bits, parity 0, 1 stop bit and duplex 0,
    // whatever the Config settings.
    EXPECT_EQ(s.EntryDataBits, 8);
    EXPECT_EQ(s.EntryParity, 0);
    EXPECT_EQ(s.EntryStopBits, 1);
    EXPECT_EQ(s.Duplex, 0);
    EXPECT_EQ(s.EntryEmulation, 'V');
    // The 199 free entries take their speed from Config.Speed; with Config.Emulation 0 they carry
    // emulation 'T' and protocol 'X'.
    for (int i = 1; i < 200; i++) {
        const PhoneEntry &e = Phone->Entries[i];
        ASSERT_TRUE(EntryIsFree(e)) << i;
        ASSERT_EQ(e.EntrySpeed, 9600) << i;
        ASSERT_EQ(e.EntryEmulation, 'T') << i;
        ASSERT_EQ(e.EntryProtocol, 'X') << i;
    }
}

TEST_F(BookTest, SavingWritesOnlyTheChangedEntryAndTheCodes)
{
    // Random bytes everywhere else make any byte the save rewrote without reason show up in the
    // comparison.
    std::vector<uint8_t> file = Noise(43920);
    for (int i = 0; i < 200; i++) {
        const size_t at = 320 + i * 218;
        // Offsets 30, 71, 109, 140, 150 and 217 are the last bytes of the Name, Number, Password,
        // ScriptFile, LastCall and InfoFile slots, so each string loads terminated.
        file[at + 30] = 0;       // every string slot terminated
        file[at + 71] = 0;
        file[at + 109] = 0;
        file[at + 140] = 0;
        file[at + 150] = 0;
        file[at + 217] = 0;
        file[at + 156] = 0;      // stored unmodified
    }
    // Byte 31 of each 32-byte code is its terminator.
    for (int c = 0; c < 10; c++)
        file[c * 32 + 31] = 0;
    WriteBytes("VRFON", file);

    ASSERT_EQ(LoadPhoneBook("VRFON"), FormatNative);
    PhoneEntry &e = Phone->Entries[37];
    SetSlot(e.Name, "Changed");
    e.TotalCalls = 3;
    e.Modified = 1;
    SetSlot(Phone->DialingCodes[1], "*70,");
    ASSERT_EQ(SavePhoneBook("VRFON"), 0) << PhoneBookError();

    // Expected is the noisy file with exactly three patches: code 1 at offset 32, and entry 37's
    // Name and its TotalCalls at offset 152. Every other byte must come through the save
    // unchanged, including entry 37's stored Modified byte, which stays 0.
    std::vector<uint8_t> expected = file;
    PutZeroFilled(expected, 32, "*70,", 32);
    const size_t at = 320 + 37 * 218;
    PutZeroFilled(expected, at, "Changed", 31);
    PutLe16(expected, at + 152, 3);
    const std::vector<uint8_t> got = ReadBytes("VRFON");
    EXPECT_EQ(got, expected) << Diff(expected, got);
    // A successful save clears the in-memory flag.
    EXPECT_EQ(e.Modified, 0);
}

TEST_F(BookTest, NonsenseNativeBookLoadsWithTerminatedStrings)
{
    // With no zero bytes in the file, each string runs to the end of its slot; the loader must cut
    // each one one byte short of the slot width (31 becomes 30, 41 becomes 40, 9 becomes 8, 61
    // becomes 60, 32 becomes 31).
    WriteBytes("VRFON", std::vector<uint8_t>(43920, 'x'));
    ASSERT_EQ(LoadPhoneBook("VRFON"), FormatNative);
    for (const PhoneEntry &e : Phone->Entries) {
        ASSERT_EQ(std::strlen(e.Name), 30u);
        ASSERT_EQ(std::strlen(e.Number), 40u);
        ASSERT_EQ(std::strlen(e.LastCall), 8u);
        ASSERT_EQ(std::strlen(e.InfoFile), 60u);
    }
    for (const auto &code : Phone->DialingCodes)
        ASSERT_EQ(std::strlen(code), 31u);
}

TEST_F(BookTest, UnknownSizeAsksForAnotherName)
{
    // 63 bytes matches no format, so both the default name and the first answer are refused, and
    // only NEWBOOK, which does not exist yet, is created.
    WriteBytes("VRFON", std::vector<uint8_t>(63, 0));
    WriteBytes("OTHER", std::vector<uint8_t>(63, 0));
    ScriptedUi::answers = {"OTHER", "NEWBOOK"};
    ASSERT_EQ(OpenPhoneBook(), 0);
    EXPECT_STREQ(Config.PhoneFile, "NEWBOOK");
    ASSERT_EQ(ScriptedUi::titles.size(), 2u);
    // The second part of each recorded title is the name offered for editing, which is the name
    // that was just refused.
    EXPECT_EQ(ScriptedUi::titles[0], "Dialing Directory Name|VRFON|5");
    EXPECT_EQ(ScriptedUi::titles[1], "Dialing Directory Name|OTHER|5");
    EXPECT_EQ(ScriptedUi::statuses[0],
              "\xB1 Unknown dialing directory format \xB1 Edit directory name or ESC to exit dialer\xB1");
    EXPECT_EQ(ReadBytes("VRFON").size(), 63u) << "an unknown file is left alone";
    EXPECT_EQ(ReadBytes("NEWBOOK").size(), 43920u);
}

TEST_F(BookTest, UnreadableBookReportsAndEscGivesUp)
{
    // A directory of the book's name cannot be read as a book, which exercises the load-error
    // status instead of the unknown-format one.
    std::filesystem::create_directory("VRFON");
    // A lone Esc answer ends the prompt, so OpenPhoneBook returns -1.
    ScriptedUi::answers = {"\x1b"};
    EXPECT_EQ(OpenPhoneBook(), -1);
    ASSERT_EQ(ScriptedUi::statuses.size(), 1u);
    EXPECT_EQ(ScriptedUi::statuses[0],
              "\xB1 Error loading Dialing Directory! \xB1 Edit directory name or ESC to exit dialer\xB1");
    EXPECT_NE(PhoneBookError().find("VRFON"), std::string::npos);
}

TEST_F(BookTest, AnotherSpellingOfTheNameIsTheSameBook)
{
    // The test expects the lower-case name to load as a native book, and the upper-case name to
    // reach that same book without a file spelled VRFON ever being made.
    ASSERT_EQ(LoadPhoneBook("vrfon"), FormatNative);
    ASSERT_EQ(LoadPhoneBook("VRFON"), FormatNative);
    EXPECT_FALSE(std::filesystem::exists("VRFON"));
}

TEST_F(BookTest, FailedSaveKeepsTheFileAndTheChanges)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    const std::vector<uint8_t> before = ReadBytes("VRFON");
    SetSlot(Phone->Entries[4].Name, "Unsaved");
    Phone->Entries[4].Modified = 1;
    {
        // The limit is in force only inside this block, so the save made by the second close can
        // succeed.
        FileSizeLimit limit(1000);
        // The book is larger than the limit, so this save fails; the close must then keep both the
        // table and its unsaved changes.
        EXPECT_EQ(ClosePhoneBook(), -1);
    }
    EXPECT_FALSE(PhoneBookError().empty());
    ASSERT_NE(Phone, nullptr) << "the table stays while its changes are unsaved";
    EXPECT_EQ(Phone->Entries[4].Modified, 1);
    // The failed save left the file on disk byte for byte as it was.
    EXPECT_EQ(ReadBytes("VRFON"), before);
    ASSERT_EQ(ClosePhoneBook(), 0);
    EXPECT_EQ(Phone, nullptr);
    ASSERT_EQ(LoadPhoneBook("VRFON"), FormatNative);
    EXPECT_STREQ(Phone->Entries[4].Name, "Unsaved");
}

TEST_F(BookTest, BookRemovedWhileOpenIsSavedWhole)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    // Modified is left at 0 on purpose: with the file gone, the save must write every entry, not
    // only the flagged ones.
    SetSlot(Phone->Entries[9].Name, "Kept");   // not even flagged
    std::filesystem::remove("VRFON");
    ASSERT_EQ(SavePhoneBook("VRFON"), 0);
    delete Phone;
    Phone = nullptr;
    ASSERT_EQ(LoadPhoneBook("VRFON"), FormatNative);
    EXPECT_STREQ(Phone->Entries[9].Name, "Kept");
    EXPECT_FALSE(EntryIsFree(Phone->Entries[0]));
}

TEST_F(BookTest, InsertEntry)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    for (int i = 0; i < 5; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "E%d", i);
        SetSlot(Phone->Entries[i].Name, name);
        Phone->Entries[i].Modified = 0;
    }
    ASSERT_EQ(InsertEntry(2), 0);
    // Inserting at 2 shifts entries 2 and up down by one and puts a blank at 2. The blank and
    // every shifted entry through 6 become flagged, blanks included, while entries 0 and 1 keep
    // flag 0.
    const char *names[] = {"E0", "E1", "", "E2", "E3", "E4", ""};
    const uint8_t flags[] = {0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 7; i++) {
        EXPECT_STREQ(Phone->Entries[i].Name, names[i]) << i;
        EXPECT_EQ(Phone->Entries[i].Modified, flags[i]) << i;
    }
    EXPECT_EQ(Phone->Entries[2].EntryProtocol, 'X');

    // At the last position with a free last entry: just a new entry there.
    ASSERT_EQ(InsertEntry(199), 0);
    EXPECT_EQ(Phone->Entries[199].Modified, 1);

    SetSlot(Phone->Entries[199].Number, "1");
    // Entry 199 is now occupied because it has a number, so an insert would push it off the book;
    // the insert is refused with a notice and nothing moves.
    EXPECT_EQ(InsertEntry(0), -1);
    ASSERT_EQ(ScriptedUi::notices.size(), 1u);
    EXPECT_EQ(ScriptedUi::notices[0],
              "Cannot insert\n     The last entry will be pushed off of the dialing directory!\n"
              "                    Cannot insert a blank entry\n"
              "                          Press any key...");
    EXPECT_STREQ(Phone->Entries[0].Name, "E0");
}

TEST_F(BookTest, AddEntryAndNumberKnown)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    const int at = AddEntry("Caller", "1-555-1234");
    // Slot 0 holds the sample entry, so the first free slot is 1.
    EXPECT_EQ(at, 1);
    EXPECT_EQ(Phone->Entries[at].Modified, 0);
    // A known number matches on a fragment as well: "555" is found inside "1-555-1234", while an
    // empty string is never known.
    EXPECT_TRUE(NumberKnown("555"));
    EXPECT_TRUE(NumberKnown("1-555-1234"));
    EXPECT_FALSE(NumberKnown("556"));
    EXPECT_FALSE(NumberKnown(""));

    // Giving every entry a name leaves no free slot; the byte-for-byte comparison then shows the
    // failed add changed nothing.
    for (int i = 0; i < 200; i++)
        SetSlot(Phone->Entries[i].Name, "x");
    std::vector<uint8_t> before(sizeof(PhoneEntry) * 200);
    std::memcpy(before.data(), Phone->Entries, before.size());
    EXPECT_EQ(AddEntry("More", "1"), -1);
    EXPECT_EQ(std::memcmp(before.data(), Phone->Entries, before.size()), 0);
}

TEST_F(BookTest, NativeCopyAsksUntilTheNameIsNew)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    WriteBytes("TAKEN", {1, 2, 3});
    SetSlot(Phone->Entries[3].Name, "Copied");
    Phone->Entries[3].Modified = 1;
    // TAKEN already exists, so it is refused without being overwritten, and the prompt is asked
    // again until COPY, a new name, is given.
    ScriptedUi::answers = {"TAKEN", "COPY"};
    ASSERT_EQ(WriteNativeCopy(), 0);
    EXPECT_EQ(ReadBytes("TAKEN"), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(ScriptedUi::titles[0], "Enter new VR phone book||5");
    EXPECT_STREQ(Config.PhoneFile, "COPY");
    EXPECT_EQ(Phone->BookFormat, FormatNative);
    EXPECT_STREQ(Phone->Entries[3].Name, "Copied");
    EXPECT_EQ(Phone->Entries[3].Modified, 0);
    EXPECT_EQ(ReadBytes("COPY").size(), 43920u);
    // Offset 156 in entry 3 is the Modified byte: the copy is written with the flag clear.
    EXPECT_EQ(ReadBytes("COPY")[320 + 3 * 218 + 156], 0);
}

TEST_F(BookTest, DialingCodeLetters)
{
    ASSERT_EQ(OpenPhoneBook(), 0);
    SetSlot(Phone->DialingCodes[0], "9,");
    SetSlot(Phone->DialingCodes[3], "*70");
    SetSlot(Phone->DialingCodes[9], "1");
    // One letter per code plus the terminator.
    char letters[11];
    DialingCodeLetters(letters);
    // Position i holds 'A' + i when code i is non-empty and a space otherwise, so codes 0, 3 and 9
    // give A, D and J.
    EXPECT_STREQ(letters, "A  D     J");
}

TEST_F(BookTest, FifoOfThatNameIsAnErrorNotAHang)
{
    ASSERT_EQ(::mkfifo("VRFON", 0600), 0);
    // A FIFO of the book's name must be refused with -1; the test would block instead of failing
    // if the loader waited on it.
    EXPECT_EQ(LoadPhoneBook("VRFON"), -1);
}
