/*
 * Converts between byte images of foreign phone-book files and the program's PhoneBook, driven by
 * per-format tables. Each BookLayout gives the file size, where the dialing codes live, where the
 * records start, their size and count, and the FieldRows that tie each record slot to a PhoneEntry
 * member through a Codec. LoadForeignBook fills the codes, then runs every row's LoadField over
 * every whole record. PatchForeignBook does the reverse into an existing image, but only for
 * modified entries and only for rows marked Both, so bytes no row covers keep their old content.
 * Compile-time checks keep every row inside its record and every fixed file size equal to its
 * header plus its records.
 */
#include "dialer/foreign_books.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/stat.h>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "config/file_names.h"

namespace {

// How a field's bytes in the foreign record turn into the entry's member and back.
enum class Codec : uint8_t {
    Text,           // up to `arg` characters ending at a NUL; stored with a NUL when room is left
    TrimmedText,    // Text with trailing blanks removed; `marker` loads as empty
    Counted,        // a length byte and up to width-1 characters
    U8,
    U16,            // stored only when the value fits
    I32,
    ParityLetter,   // N, E, O; another letter leaves the member
    PcParity,       // 0 none, 1 odd, 2 even; larger values read as none
    SpeedCode,      // index into SpeedCodes (`arg` codes); another code or speed leaves the other side
    Digit,          // one decimal digit
    Decimal,        // decimal digits filling the slot
    DuplexLetter,   // marker[0] means half, anything else full; stored as marker[0] or marker[1]
    TelixTerminal,  // 0 TTY, 1-4 ANSI, other values leave the member
    Flag,           // loaded; stored as 0
    Preset,         // no bytes: loading sets the member to `arg` (text members to empty)
    ConfigSpeed,    // no bytes: loading takes the configured speed
};

// LoadOnly rows are read by LoadForeignBook but never written by PatchForeignBook.
enum class Way : uint8_t { Both, LoadOnly };

struct FieldRow {
    size_t at;           // offset in the record
    size_t width;        // bytes of the slot
    Codec codec;
    size_t member;       // offset and size of the PhoneEntry member
    size_t memberSize;
    // The meaning of arg depends on the codec: the character limit for Text, the number of usable
    // codes for SpeedCode, and the value set by Preset.
    int arg;
    Way way;
    // The marker is read only by TrimmedText, as the text that loads as empty, and by
    // DuplexLetter, as the half and full letters.
    const char *marker;
};

constexpr FieldRow Row(size_t at, size_t width, Codec codec, size_t member, size_t memberSize,
                       int arg = 0, Way way = Way::Both, const char *marker = nullptr)
{
    return FieldRow{at, width, codec, member, memberSize, arg, way, marker};
}

// A preset row has no bytes in the record and is never stored.
constexpr FieldRow Preset(size_t member, size_t memberSize, int value = 0)
{
    return FieldRow{0, 0, Codec::Preset, member, memberSize, value, Way::LoadOnly, nullptr};
}

// M expands to two arguments, so one M(x) fills both the member and memberSize parameters of Row
// and Preset.
#define M(m) offsetof(PhoneEntry, m), sizeof(PhoneEntry::m)
using C = Codec;

enum class Codes : uint8_t {
    None,
    NativeHeader,   // ten 32-byte slots, as in the native file
    CodeRecords,    // ten 25-byte records of up to 20 characters
    QmodemPre,      // the text file beside the book
};

struct BookLayout {
    int format;
    size_t fileSize;      // 0: any size (Telix)
    Codes codes;
    size_t recordsAt;
    size_t recordSize;
    int records;          // at most
    bool clearsTable;
    bool writable;
    std::span<const FieldRow> rows;
};

// A speed code is an index into this table, so code 4 means 9600. Boyan's arg of 7 admits 300 to
// 57600, and Telix's 9 admits the whole table.
constexpr int32_t SpeedCodes[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// ---- Format 1, "OLD VR": the native header, then 103-byte records ---------------------------

constexpr FieldRow OldVrRows[] = {
    Row(0, 31, C::Text, M(Name), 30),
    Row(31, 21, C::Text, M(Number), 20),
    Row(52, 4, C::I32, M(EntrySpeed)),
    Row(56, 1, C::U8, M(EntryDataBits)),
    Row(57, 1, C::U8, M(EntryParity)),
    Row(58, 1, C::U8, M(EntryStopBits)),
    Row(59, 15, C::Text, M(Password), 14),
    Row(74, 13, C::Text, M(ScriptFile), 12),
    Row(87, 1, C::U8, M(Duplex)),
    Row(88, 9, C::Text, M(LastCall), 8),
    Row(97, 1, C::U8, M(Reserved)),
    Row(98, 2, C::U16, M(TotalCalls)),
    Row(100, 1, C::U8, M(EntryEmulation)),
    Row(101, 1, C::U8, M(EntryProtocol)),
    Row(102, 1, C::Flag, M(Modified)),
};

// ---- Format 3, "Qmodem": two record variants, told apart by the first record's parity byte --

constexpr size_t QmodemParity = 56;

// Both Qmodem variants share the record size and the file layout; LayoutOf picks one from the
// first record.
constexpr FieldRow QmodemARows[] = {
    Row(0, 30, C::Counted, M(Name)),
    Row(30, 20, C::Counted, M(Number)),
    Row(50, 2, C::U16, M(EntrySpeed)),
    Row(52, 1, C::U8, M(EntryDataBits)),
    Row(54, 1, C::U8, M(EntryStopBits)),
    Row(QmodemParity, 1, C::U8, M(EntryParity)),
    Row(57, 13, C::Counted, M(ScriptFile)),
    Row(70, 9, C::Counted, M(LastCall)),
    Row(79, 2, C::U16, M(TotalCalls)),
    Row(85, 1, C::U8, M(EntryProtocol)),
    Row(86, 1, C::DuplexLetter, M(Duplex), 0, Way::Both, "HF"),
    Row(87, 31, C::Counted, M(Password)),
};

// The speed sits inside the password's slot; a long password loses its tail to it.
constexpr FieldRow QmodemBRows[] = {
    Row(0, 30, C::Counted, M(Name)),
    Row(30, 20, C::Counted, M(Number)),
    Row(52, 1, C::U8, M(EntryDataBits)),
    Row(54, 1, C::U8, M(EntryStopBits)),
    Row(QmodemParity, 1, C::ParityLetter, M(EntryParity)),
    Row(57, 13, C::Counted, M(ScriptFile)),
    Preset(M(LastCall)),
    Row(79, 2, C::U16, M(TotalCalls)),
    Row(85, 1, C::U8, M(EntryProtocol)),
    Row(86, 1, C::DuplexLetter, M(Duplex), 0, Way::Both, "HF"),
    Row(87, 31, C::Counted, M(Password)),
    Row(111, 2, C::U16, M(EntrySpeed)),
};

// ---- Format 7, "Qmodem50" ------------------------------------------------------------------

constexpr FieldRow Qmodem50Rows[] = {
    Row(0, 28, C::Counted, M(Name)),
    Row(28, 20, C::Counted, M(Number)),
    Row(48, 15, C::Counted, M(Password)),
    Row(63, 4, C::I32, M(EntrySpeed)),
    Row(67, 1, C::U8, M(EntryDataBits)),
    Row(68, 1, C::U8, M(EntryStopBits)),
    Row(69, 1, C::ParityLetter, M(EntryParity)),
    Row(71, 20, C::Counted, M(ScriptFile)),
    Row(91, 2, C::U16, M(TotalCalls)),
    Row(95, 1, C::U8, M(EntryProtocol)),
    Row(96, 1, C::DuplexLetter, M(Duplex), 0, Way::Both, "HF"),
    Preset(M(LastCall)),
};

// ---- Format 4, "Boyan" ---------------------------------------------------------------------

constexpr FieldRow BoyanRows[] = {
    Row(1, 30, C::Counted, M(Name)),
    Row(31, 17, C::Counted, M(Number)),
    Row(48, 9, C::Counted, M(ScriptFile)),
    Row(57, 1, C::SpeedCode, M(EntrySpeed), 7),
    Row(58, 1, C::U8, M(EntryParity)),
    Row(59, 1, C::U8, M(EntryProtocol)),
    Row(60, 5, C::Text, M(LastCall), 5, Way::LoadOnly),
    Row(65, 1, C::U8, M(EntryEmulation), 0, Way::LoadOnly),
    Preset(M(TotalCalls), 0),
    Preset(M(Duplex), 0),
    Preset(M(Password)),
    Preset(M(EntryStopBits), 1),
    Preset(M(EntryDataBits), 8),
};

// ---- Formats 2 "PC+ TD" and 8 "Procomm+": ten code records, then the entries ---------------

constexpr FieldRow PcPlusRows[] = {
    Row(0, 25, C::TrimmedText, M(Name), 24),
    Row(25, 21, C::TrimmedText, M(Number), 20),
    Row(46, 2, C::U16, M(EntrySpeed)),
    Row(48, 1, C::PcParity, M(EntryParity)),
    Row(49, 1, C::U8, M(EntryDataBits)),
    Row(50, 1, C::U8, M(EntryStopBits)),
    Row(51, 1, C::U8, M(Duplex)),
    Row(52, 9, C::Text, M(ScriptFile), 8),
    Row(61, 8, C::Text, M(LastCall), 8),
    Row(72, 1, C::U8, M(EntryProtocol)),
    Row(73, 1, C::U8, M(EntryEmulation)),
};

// The first 74 bytes as PC+ TD, but the speed there is neither read nor written.
constexpr FieldRow ProcommPlusRows[] = {
    Row(0, 25, C::TrimmedText, M(Name), 24),
    Row(25, 21, C::TrimmedText, M(Number), 20),
    FieldRow{0, 0, C::ConfigSpeed, M(EntrySpeed), 0, Way::LoadOnly, nullptr},
    Row(48, 1, C::PcParity, M(EntryParity)),
    Row(49, 1, C::U8, M(EntryDataBits)),
    Row(50, 1, C::U8, M(EntryStopBits)),
    Row(51, 1, C::U8, M(Duplex)),
    Row(52, 9, C::Text, M(ScriptFile), 8),
    Row(61, 8, C::Text, M(LastCall), 8),
    Row(72, 1, C::U8, M(EntryProtocol)),
    Row(73, 1, C::U8, M(EntryEmulation)),
};

// ---- Format 5, "Procomm": text fields ------------------------------------------------------

constexpr FieldRow ProcommRows[] = {
    Row(0, 25, C::TrimmedText, M(Name), 25, Way::Both, "........................"),
    Row(25, 15, C::TrimmedText, M(Number), 15, Way::Both, ". ... ...-...."),
    Row(40, 6, C::Decimal, M(EntrySpeed)),
    Row(46, 1, C::ParityLetter, M(EntryParity)),
    Row(47, 1, C::Digit, M(EntryDataBits)),
    Row(48, 1, C::Digit, M(EntryStopBits)),
    Row(49, 1, C::DuplexLetter, M(Duplex), 0, Way::Both, "YN"),
    Row(50, 10, C::TrimmedText, M(ScriptFile), 10),
};

// ---- Format 6, Telix: read once, converted into a native book ------------------------------

constexpr FieldRow TelixRows[] = {
    Row(0, 25, C::Text, M(Name), 25),
    Row(25, 17, C::Text, M(Number), 17),
    Row(42, 1, C::SpeedCode, M(EntrySpeed), 9),
    Row(44, 1, C::U8, M(EntryDataBits)),
    Row(45, 1, C::U8, M(EntryStopBits)),
    Row(46, 12, C::Text, M(ScriptFile), 12),
    Row(66, 1, C::TelixTerminal, M(EntryEmulation)),
    Row(67, 1, C::U8, M(EntryProtocol)),
    Row(72, 14, C::Text, M(Password), 14),
};

#undef M

// Fits forces the fixed sizes to agree. For OLD VR, 320 + PhoneEntryCount × 103 must equal 20920,
// so the build holds only with 200 entries, and Procomm's 150 + 100 × 60 gives its 6150.
constexpr BookLayout Layouts[] = {
    {FormatOldVr, 20920, Codes::NativeHeader, 320, 103, PhoneEntryCount, false, true, OldVrRows},
    {FormatPcPlusTd, 15050, Codes::CodeRecords, 250, 74, PhoneEntryCount, false, true, PcPlusRows},
    {FormatQmodem, 23600, Codes::QmodemPre, 0, 118, PhoneEntryCount, false, true, QmodemARows},
    {FormatBoyan, 14000, Codes::None, 0, 70, PhoneEntryCount, false, true, BoyanRows},
    {FormatProcomm, 6150, Codes::None, 150, 60, 100, true, true, ProcommRows},
    {FormatTelix, 0, Codes::None, 64, 86, PhoneEntryCount, true, false, TelixRows},
    {FormatQmodem50, 23800, Codes::QmodemPre, 0, 119, PhoneEntryCount, false, true, Qmodem50Rows},
    {FormatProcommPlus, 23050, Codes::CodeRecords, 250, 114, PhoneEntryCount, false, true,
     ProcommPlusRows},
};
// This is variant B of Qmodem; it is reached only through LayoutOf and never through a search of
// Layouts by format.
constexpr BookLayout QmodemB = {FormatQmodem, 23600, Codes::QmodemPre, 0, 118, PhoneEntryCount,
                                false, true, QmodemBRows};

constexpr size_t CodeRecordSize = 25, CodeRecordChars = 20;

// Every field lies inside its record, numbers have the widths their codecs read, and a
// fixed-size file is exactly its header and records.
constexpr bool Fits(const BookLayout &l)
{
    for (const FieldRow &r : l.rows) {
        if (r.at + r.width > l.recordSize)
            return false;
        // A row has no bytes exactly when its codec takes nothing from the record.
        const bool bytesless = r.codec == C::Preset || r.codec == C::ConfigSpeed;
        if (bytesless != (r.width == 0))
            return false;
        if ((r.codec == C::U8 && r.width != 1) || (r.codec == C::U16 && r.width != 2) ||
            (r.codec == C::I32 && r.width != 4))
            return false;
        if (r.codec == C::Text && (r.arg <= 0 || static_cast<size_t>(r.arg) > r.width))
            return false;
    }
    // Telix's size of 0 skips this check, so a Telix file of any length loads.
    return l.fileSize == 0 ||
           l.fileSize == l.recordsAt + static_cast<size_t>(l.records) * l.recordSize;
}

constexpr bool AllFit()
{
    for (const BookLayout &l : Layouts)
        if (!Fits(l))
            return false;
    return Fits(QmodemB);
}
static_assert(AllFit());
// Ten 25-byte code records fill the 250 bytes ahead of the PC+ records, and the native code header
// fills the 320 bytes ahead of the OLD VR records.
static_assert(10 * CodeRecordSize == 250 && DialCodeCount * DialCodeSize == 320);

// Returns the first layout for the format, or null when the format is unknown. For Qmodem the
// check reads byte 56 of the first record, and only when the image reaches that far.
const BookLayout *LayoutOf(int format, const uint8_t *image, size_t size)
{
    for (const BookLayout &l : Layouts) {
        if (l.format != format)
            continue;
        // Variant A stores parity as 0-2; anything else there marks variant B.
        if (format == FormatQmodem && size > QmodemParity && image[QmodemParity] > 2)
            return &QmodemB;
        return &l;
    }
    return nullptr;
}

// Any partial record at the end is ignored, and the count is capped at the layout's maximum. A
// Telix image of 64 + 3 × 86 + 10 bytes gives 3 records, and an image shorter than the header
// gives none.
int RecordsIn(const BookLayout &l, size_t size)
{
    if (size < l.recordsAt)
        return 0;
    const size_t fit = (size - l.recordsAt) / l.recordSize;
    return fit < static_cast<size_t>(l.records) ? static_cast<int>(fit) : l.records;
}

// ---- Members ------------------------------------------------------------------------------

char *TextMember(PhoneEntry &e, const FieldRow &r)
{
    return reinterpret_cast<char *>(&e) + r.member;
}

const char *TextMember(const PhoneEntry &e, const FieldRow &r)
{
    return reinterpret_cast<const char *>(&e) + r.member;
}

// One- and two-byte members read as unsigned numbers, and any other size reads as a 4-byte signed
// number.
long GetNumber(const PhoneEntry &e, const FieldRow &r)
{
    const auto *m = reinterpret_cast<const uint8_t *>(&e) + r.member;
    switch (r.memberSize) {
    case 1: return *m;
    case 2: { uint16_t v; std::memcpy(&v, m, 2); return v; }
    default: { int32_t v; std::memcpy(&v, m, 4); return v; }
    }
}

void SetNumber(PhoneEntry &e, const FieldRow &r, long value)
{
    auto *m = reinterpret_cast<uint8_t *>(&e) + r.member;
    switch (r.memberSize) {
    case 1: *m = static_cast<uint8_t>(value); break;
    case 2: { const auto v = static_cast<uint16_t>(value); std::memcpy(m, &v, 2); break; }
    default: { const auto v = static_cast<int32_t>(value); std::memcpy(m, &v, 4); break; }
    }
}

// ---- Text slots ---------------------------------------------------------------------------

// Up to maxChars characters of a slot, ending at a NUL.
void GetText(char *dst, size_t dstSize, const uint8_t *slot, size_t maxChars)
{
    // Copying stops at maxChars, at the room left for a NUL, or at a NUL in the slot, and the rest
    // of dst is zero-filled; dstSize must be at least 1.
    size_t len = 0;
    while (len < maxChars && len < dstSize - 1 && slot[len] != 0)
        len++;
    std::memcpy(dst, slot, len);
    std::memset(dst + len, 0, dstSize - len);
}

// Stores up to `capacity` characters and a NUL when room is left; the bytes behind stay.
void PutText(uint8_t *slot, size_t width, size_t capacity, const char *src)
{
    size_t len = std::strlen(src);
    if (len > capacity)
        len = capacity;
    std::memcpy(slot, src, len);
    // When the text fills the whole slot, as with Procomm's 25-character name in a 25-byte slot,
    // no NUL is written.
    if (len < width)
        slot[len] = 0;
}

// A length byte and the characters; the length never reaches past the slot.
void GetCounted(char *dst, size_t dstSize, const uint8_t *slot, size_t width)
{
    // A length byte larger than the slot, such as 200 in a 30-byte slot, is cut to 29 characters;
    // tmp's 256 bytes hold any length a byte can give.
    size_t len = slot[0];
    if (len > width - 1)
        len = width - 1;
    char tmp[256];
    std::memcpy(tmp, slot + 1, len);
    tmp[len] = 0;
    // Text behind an embedded NUL is lost to a C string anyway.
    SetSlot(dst, dstSize, tmp);
}

void PutCounted(uint8_t *slot, size_t width, const char *src)
{
    size_t len = std::strlen(src);
    if (len > width - 1)
        len = width - 1;
    // Bytes after the new text keep their old content, since the length byte alone bounds the
    // text.
    slot[0] = static_cast<uint8_t>(len);
    std::memcpy(slot + 1, src, len);
}

void TrimRight(char *s)
{
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = 0;
}

int ParityOfLetter(uint8_t c)
{
    switch (c) {
    case 'N': case 'n': return 0;
    case 'E': case 'e': return 1;
    case 'O': case 'o': return 2;
    default: return -1;
    }
}

// These files number odd parity 1 and even 2.
uint8_t SwapOddEven(long v) { return v == 1 ? 2 : v == 2 ? 1 : 0; }

// ---- One field, both ways ------------------------------------------------------------------

void LoadField(const FieldRow &r, PhoneEntry &e, const uint8_t *rec)
{
    // Rows run in table order, and each decoder that rejects its byte leaves the member with
    // whatever it held before.
    const uint8_t *p = rec + r.at;
    switch (r.codec) {
    case C::Text:
    case C::TrimmedText:
        GetText(TextMember(e, r), r.memberSize, p, static_cast<size_t>(r.arg));
        if (r.codec == C::TrimmedText) {
            TrimRight(TextMember(e, r));
            if (r.marker != nullptr && std::strcmp(TextMember(e, r), r.marker) == 0)
                TextMember(e, r)[0] = 0;
        }
        break;
    case C::Counted: GetCounted(TextMember(e, r), r.memberSize, p, r.width); break;
    case C::U8: SetNumber(e, r, *p); break;
    // The cast makes a stored 0xFFFF load as 65535 rather than as a negative number.
    case C::U16: SetNumber(e, r, static_cast<uint16_t>(GetI16(p))); break;
    case C::I32: SetNumber(e, r, GetI32(p)); break;
    case C::ParityLetter:
        if (ParityOfLetter(*p) >= 0)
            SetNumber(e, r, ParityOfLetter(*p));
        break;
    // The odd and even codes are swapped between file and entry; a file's 1 (odd) loads as 2 and
    // its 2 loads as 1.
    case C::PcParity: SetNumber(e, r, SwapOddEven(*p)); break;
    case C::SpeedCode:
        if (*p < r.arg)
            SetNumber(e, r, SpeedCodes[*p]);
        break;
    case C::Digit:
        if (*p >= '0' && *p <= '9')
            SetNumber(e, r, *p - '0');
        break;
    case C::Decimal: {
        char digits[16];
        GetText(digits, sizeof digits, p, r.width);
        // Text that does not start with digits loads as 0.
        SetNumber(e, r, std::strtol(digits, nullptr, 10));
        break;
    }
    // Any byte other than the first marker letter loads as full duplex (0).
    case C::DuplexLetter: SetNumber(e, r, *p == static_cast<uint8_t>(r.marker[0]) ? 1 : 0); break;
    case C::TelixTerminal:
        if (*p == 0)
            SetNumber(e, r, 'T');
        else if (*p <= 4)
            SetNumber(e, r, 'A');
        break;
    case C::Flag: SetNumber(e, r, *p); break;
    case C::Preset:
        // A member larger than 4 bytes is taken for a text and emptied; any other member gets the
        // row's value.
        if (r.memberSize > 4)
            TextMember(e, r)[0] = 0;
        else
            SetNumber(e, r, r.arg);
        break;
    case C::ConfigSpeed: SetNumber(e, r, Config.Speed); break;
    }
}

void StoreField(const FieldRow &r, const PhoneEntry &e, uint8_t *rec)
{
    uint8_t *p = rec + r.at;
    // Only numeric members have a value here; text rows get 0 and read their text from the member
    // instead.
    const long v = r.memberSize <= 4 ? GetNumber(e, r) : 0;
    switch (r.codec) {
    case C::Text:
    case C::TrimmedText: PutText(p, r.width, static_cast<size_t>(r.arg), TextMember(e, r)); break;
    case C::Counted: PutCounted(p, r.width, TextMember(e, r)); break;
    case C::U8: *p = static_cast<uint8_t>(v); break;
    case C::U16:
        // A value that does not fit leaves the slot's old bytes; a speed of 115200 in PC+ TD's
        // 2-byte slot keeps the speed already in the file.
        if (v >= 0 && v <= 0xFFFF)
            PutI16(p, static_cast<int16_t>(static_cast<uint16_t>(v)));
        break;
    case C::I32: PutI32(p, static_cast<int32_t>(v)); break;
    case C::ParityLetter:
        if (v >= 0 && v <= 2)
            *p = static_cast<uint8_t>("NEO"[v]);
        break;
    case C::PcParity: *p = SwapOddEven(v); break;
    case C::SpeedCode:
        // A speed missing from the first arg codes leaves the old byte in place.
        for (int i = 0; i < r.arg; i++)
            if (SpeedCodes[i] == v)
                *p = static_cast<uint8_t>(i);
        break;
    case C::Digit:
        if (v >= 0 && v <= 9)
            *p = static_cast<uint8_t>('0' + v);
        break;
    case C::Decimal: {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%ld", v);
        // The digits may use the whole slot, and a NUL follows only when they are shorter; 2400 in
        // Procomm's 6-byte slot writes "2400" and a NUL and keeps the last byte.
        PutText(p, r.width, r.width, digits);
        break;
    }
    // Any non-zero duplex value is stored as the half letter.
    case C::DuplexLetter: *p = static_cast<uint8_t>(r.marker[v ? 0 : 1]); break;
    case C::Flag: *p = 0; break;
    // These rows write nothing: Preset and ConfigSpeed have no bytes, and TelixTerminal occurs
    // only in the Telix layout, which is not writable.
    case C::TelixTerminal:
    case C::Preset:
    case C::ConfigSpeed: break;
    }
}

// Keeps the book path's directory, including its slash, and passes QMODEM.PRE in that directory to
// ResolveNoCase; a bare file name looks in the current directory.
std::string QmodemPrePath(const std::string &bookPath)
{
    const size_t slash = bookPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : bookPath.substr(0, slash + 1);
    return ResolveNoCase(dir + "QMODEM.PRE");
}

} // namespace

// Unknown formats, and formats that cannot be written back (Telix), report 0 records.
int ForeignRecordCount(int format)
{
    for (const BookLayout &l : Layouts)
        if (l.format == format && l.writable)
            return l.records;
    return 0;
}

// Unknown formats report false.
bool ForeignClearsTable(int format)
{
    for (const BookLayout &l : Layouts)
        if (l.format == format)
            return l.clearsTable;
    return false;
}

// An unknown format leaves the book untouched. Entries past the file's records, and members no row
// covers, keep what they held before.
void LoadForeignBook(PhoneBook &book, int format, const uint8_t *image, size_t size,
                     const std::string &bookPath)
{
    const BookLayout *l = LayoutOf(format, image, size);
    if (l == nullptr)
        return;
    switch (l->codes) {
    case Codes::None: break;
    case Codes::NativeHeader:
        for (size_t c = 0; c < DialCodeCount; c++)
            GetSlot(book.DialingCodes[c], image + c * DialCodeSize, DialCodeSize);
        break;
    case Codes::CodeRecords:
        for (size_t c = 0; c < DialCodeCount; c++)
            GetText(book.DialingCodes[c], DialCodeSize, image + c * CodeRecordSize, CodeRecordChars);
        break;
    // Qmodem's codes come from the QMODEM.PRE text file beside the book; when that file is
    // missing, the codes keep their previous values.
    case Codes::QmodemPre: ReadQmodemPre(book.DialingCodes, bookPath); break;
    }
    const int records = RecordsIn(*l, size);
    for (int i = 0; i < records; i++) {
        const uint8_t *rec = image + l->recordsAt + static_cast<size_t>(i) * l->recordSize;
        PhoneEntry &e = book.Entries[i];
        for (const FieldRow &r : l->rows)
            LoadField(r, e, rec);
        // None of these formats has an info-file field, so every loaded entry gets an empty one.
        e.InfoFile[0] = 0;
    }
}

// Changes only bytes that belong to modified entries and their Both rows, so the image keeps
// everything else the foreign program stored.
void PatchForeignBook(const PhoneBook &book, int format, uint8_t *image, size_t size)
{
    const BookLayout *l = LayoutOf(format, image, size);
    if (l == nullptr || !l->writable)
        return;
    switch (l->codes) {
    case Codes::None:
    // Qmodem codes are not in the image; they go to their own file through WriteQmodemPre.
    case Codes::QmodemPre: break;
    case Codes::NativeHeader:
        for (size_t c = 0; c < DialCodeCount; c++)
            PutSlot(image + c * DialCodeSize, book.DialingCodes[c], DialCodeSize);
        break;
    case Codes::CodeRecords:
        for (size_t c = 0; c < DialCodeCount; c++)
            PutText(image + c * CodeRecordSize, CodeRecordSize, CodeRecordChars, book.DialingCodes[c]);
        break;
    }
    const int records = RecordsIn(*l, size);
    for (int i = 0; i < records; i++) {
        const PhoneEntry &e = book.Entries[i];
        // Unmodified entries keep their original bytes, including fields a round trip through
        // LoadField would change, such as trimmed text or speeds no codec accepts.
        if (e.Modified == 0)
            continue;
        uint8_t *rec = image + l->recordsAt + static_cast<size_t>(i) * l->recordSize;
        // Rows are stored in table order, so a later row that overlaps an earlier one wins; in
        // Qmodem variant B the speed at 111 overwrites the password bytes written before it.
        for (const FieldRow &r : l->rows)
            if (r.way == Way::Both)
                StoreField(r, e, rec);
    }
}

int ReadQmodemPre(char (*codes)[DialCodeSize], const std::string &bookPath)
{
    const std::string path = QmodemPrePath(bookPath);
    struct stat st;
    // Anything that is not a regular file is treated as missing, and -1 is returned.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    for (size_t c = 0; c < DialCodeCount; c++) {
        std::string line;
        int ch;
        bool any = false;
        // A line ends at '\n' or at end of file, and characters past 256 are dropped while
        // reading.
        while ((ch = std::fgetc(f)) != EOF) {
            any = true;
            if (ch == '\n')
                break;
            if (line.size() < 256)
                line.push_back(static_cast<char>(ch));
        }
        // Reading stops at end of file, so codes past the file's last line keep their old values
        // and the result is still 0.
        if (!any)
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Codes hold what the code editor allows.
        if (line.size() > 30)
            line.resize(30);
        SetSlot(codes[c], DialCodeSize, line.c_str());
    }
    std::fclose(f);
    return 0;
}

int WriteQmodemPre(const char (*codes)[DialCodeSize], const std::string &bookPath,
                   std::string &error)
{
    std::string text;
    for (size_t c = 0; c < DialCodeCount; c++) {
        // Each code contributes at most DialCodeSize bytes even without a NUL, and every code,
        // empty ones included, gets its own line.
        text.append(codes[c], strnlen(codes[c], DialCodeSize));
        text.push_back('\n');
    }
    // The result and any error text come from ReplaceFile.
    return ReplaceFile(QmodemPrePath(bookPath), text.data(), text.size(), error);
}
