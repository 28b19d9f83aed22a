#include "dialer/foreign_books.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "config/file_names.h"

namespace {

// ---- Field helpers -------------------------------------------------------------------

// A terminated or blank-padded text slot: up to maxChars characters, ending at a NUL.
template <size_t N>
void GetText(char (&dst)[N], const uint8_t *slot, size_t maxChars)
{
    size_t len = 0;
    while (len < maxChars && len < N - 1 && slot[len] != 0)
        len++;
    std::memcpy(dst, slot, len);
    std::memset(dst + len, 0, N - len);
}

// Stores up to `capacity` characters and a NUL when room is left; the bytes behind stay.
void PutText(uint8_t *slot, size_t width, size_t capacity, const char *src)
{
    size_t len = std::strlen(src);
    if (len > capacity)
        len = capacity;
    std::memcpy(slot, src, len);
    if (len < width)
        slot[len] = 0;
}

// A length byte and the characters; the length never reaches past the slot.
template <size_t N>
void GetCounted(char (&dst)[N], const uint8_t *slot, size_t width)
{
    size_t len = slot[0];
    if (len > width - 1)
        len = width - 1;
    char tmp[256];
    std::memcpy(tmp, slot + 1, len);
    tmp[len] = 0;
    // Text behind an embedded NUL is lost to a C string anyway.
    SetSlot(dst, tmp);
}

void PutCounted(uint8_t *slot, size_t width, const char *src)
{
    size_t len = std::strlen(src);
    if (len > width - 1)
        len = width - 1;
    slot[0] = static_cast<uint8_t>(len);
    std::memcpy(slot + 1, src, len);
}

void TrimRight(char *s)
{
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = 0;
}

uint16_t GetU16(const uint8_t *p) { return static_cast<uint16_t>(GetI16(p)); }

// Leaves the stored value when the speed does not fit the 16-bit field.
void PutSpeed16(uint8_t *p, int32_t speed)
{
    if (speed >= 0 && speed <= 0xFFFF)
        PutI16(p, static_cast<int16_t>(static_cast<uint16_t>(speed)));
}

void GetParityLetter(uint8_t &parity, uint8_t c)
{
    switch (c) {
    case 'N': case 'n': parity = 0; break;
    case 'E': case 'e': parity = 1; break;
    case 'O': case 'o': parity = 2; break;
    default: break;
    }
}

void PutParityLetter(uint8_t *p, uint8_t parity)
{
    static const char letters[] = {'N', 'E', 'O'};
    if (parity <= 2)
        *p = static_cast<uint8_t>(letters[parity]);
}

constexpr int32_t SpeedCodes[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

void GetSpeedCode(int32_t &speed, uint8_t code, int codes)
{
    if (code < codes)
        speed = SpeedCodes[code];
}

void PutSpeedCode(uint8_t *p, int32_t speed, int codes)
{
    for (int i = 0; i < codes; i++)
        if (SpeedCodes[i] == speed)
            *p = static_cast<uint8_t>(i);
}

bool ChangedEntry(const PhoneBook &book, int i) { return book.Entries[i].Modified != 0; }

// ---- Format 1, "OLD VR" ----------------------------------------------------------------

enum : size_t {
    OV_HEADER = 320, OV_NAME = 0, OV_NUMBER = 31, OV_SPEED = 52, OV_DATA_BITS = 56,
    OV_PARITY = 57, OV_STOP_BITS = 58, OV_PASSWORD = 59, OV_SCRIPT = 74, OV_DUPLEX = 87,
    OV_LAST_CALL = 88, OV_RESERVED = 97, OV_TOTAL_CALLS = 98, OV_EMULATION = 100,
    OV_PROTOCOL = 101, OV_MODIFIED = 102, OV_SIZE = 103,
};
static_assert(OV_HEADER + 200 * OV_SIZE == 20920);

void LoadOldVr(PhoneBook &book, const uint8_t *image)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        GetSlot(book.DialingCodes[c], image + c * DialCodeSize, DialCodeSize);
    for (int i = 0; i < PhoneEntryCount; i++) {
        const uint8_t *r = image + OV_HEADER + i * OV_SIZE;
        PhoneEntry &e = book.Entries[i];
        GetText(e.Name, r + OV_NAME, 31);
        GetText(e.Number, r + OV_NUMBER, 21);
        e.EntrySpeed = GetI32(r + OV_SPEED);
        e.EntryDataBits = r[OV_DATA_BITS];
        e.EntryParity = r[OV_PARITY];
        e.EntryStopBits = r[OV_STOP_BITS];
        GetText(e.Password, r + OV_PASSWORD, 15);
        GetText(e.ScriptFile, r + OV_SCRIPT, 13);
        e.Duplex = r[OV_DUPLEX];
        GetText(e.LastCall, r + OV_LAST_CALL, 9);
        e.Reserved = r[OV_RESERVED];
        e.TotalCalls = GetU16(r + OV_TOTAL_CALLS);
        e.EntryEmulation = static_cast<char>(r[OV_EMULATION]);
        e.EntryProtocol = static_cast<char>(r[OV_PROTOCOL]);
        e.Modified = r[OV_MODIFIED];
        e.InfoFile[0] = 0;
    }
}

void PatchOldVr(const PhoneBook &book, uint8_t *image)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        PutSlot(image + c * DialCodeSize, book.DialingCodes[c], DialCodeSize);
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!ChangedEntry(book, i))
            continue;
        uint8_t *r = image + OV_HEADER + i * OV_SIZE;
        const PhoneEntry &e = book.Entries[i];
        PutText(r + OV_NAME, 31, 30, e.Name);
        PutText(r + OV_NUMBER, 21, 20, e.Number);
        PutI32(r + OV_SPEED, e.EntrySpeed);
        r[OV_DATA_BITS] = e.EntryDataBits;
        r[OV_PARITY] = e.EntryParity;
        r[OV_STOP_BITS] = e.EntryStopBits;
        PutText(r + OV_PASSWORD, 15, 14, e.Password);
        PutText(r + OV_SCRIPT, 13, 12, e.ScriptFile);
        r[OV_DUPLEX] = e.Duplex;
        PutText(r + OV_LAST_CALL, 9, 8, e.LastCall);
        r[OV_RESERVED] = e.Reserved;
        PutI16(r + OV_TOTAL_CALLS, static_cast<int16_t>(e.TotalCalls));
        r[OV_EMULATION] = static_cast<uint8_t>(e.EntryEmulation);
        r[OV_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
        r[OV_MODIFIED] = 0;
    }
}

// ---- Format 3, "Qmodem" ----------------------------------------------------------------

enum : size_t {
    QM_NAME = 0, QM_NUMBER = 30, QM_SPEED_A = 50, QM_DATA_BITS = 52, QM_STOP_BITS = 54,
    QM_PARITY = 56, QM_SCRIPT = 57, QM_LAST_CALL = 70, QM_TOTAL_CALLS = 79, QM_PROTOCOL = 85,
    QM_DUPLEX = 86, QM_PASSWORD = 87, QM_SPEED_B = 111, QM_SIZE = 118,
};
static_assert(200 * QM_SIZE == 23600);

// Variant A stores parity as 0-2 and has the speed at 50 and a last-call date.
bool QmodemVariantA(const uint8_t *image) { return image[QM_PARITY] <= 2; }

void LoadQmodem(PhoneBook &book, const uint8_t *image)
{
    const bool a = QmodemVariantA(image);
    for (int i = 0; i < PhoneEntryCount; i++) {
        const uint8_t *r = image + i * QM_SIZE;
        PhoneEntry &e = book.Entries[i];
        GetCounted(e.Name, r + QM_NAME, 30);
        GetCounted(e.Number, r + QM_NUMBER, 20);
        e.EntryDataBits = r[QM_DATA_BITS];
        e.EntryStopBits = r[QM_STOP_BITS];
        GetCounted(e.ScriptFile, r + QM_SCRIPT, 13);
        if (a) {
            e.EntrySpeed = GetU16(r + QM_SPEED_A);
            e.EntryParity = r[QM_PARITY];
            GetCounted(e.LastCall, r + QM_LAST_CALL, 9);
        } else {
            e.EntrySpeed = GetU16(r + QM_SPEED_B);
            GetParityLetter(e.EntryParity, r[QM_PARITY]);
            e.LastCall[0] = 0;
        }
        e.TotalCalls = GetU16(r + QM_TOTAL_CALLS);
        e.EntryProtocol = static_cast<char>(r[QM_PROTOCOL]);
        e.Duplex = r[QM_DUPLEX] == 'H' ? 1 : 0;
        GetCounted(e.Password, r + QM_PASSWORD, 31);
        e.InfoFile[0] = 0;
    }
}

void PatchQmodem(const PhoneBook &book, uint8_t *image)
{
    const bool a = QmodemVariantA(image);
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!ChangedEntry(book, i))
            continue;
        uint8_t *r = image + i * QM_SIZE;
        const PhoneEntry &e = book.Entries[i];
        PutCounted(r + QM_NAME, 30, e.Name);
        PutCounted(r + QM_NUMBER, 20, e.Number);
        r[QM_DATA_BITS] = e.EntryDataBits;
        r[QM_STOP_BITS] = e.EntryStopBits;
        PutCounted(r + QM_SCRIPT, 13, e.ScriptFile);
        if (a) {
            PutSpeed16(r + QM_SPEED_A, e.EntrySpeed);
            r[QM_PARITY] = e.EntryParity;
            PutCounted(r + QM_LAST_CALL, 9, e.LastCall);
        } else {
            PutSpeed16(r + QM_SPEED_B, e.EntrySpeed);
            PutParityLetter(r + QM_PARITY, e.EntryParity);
        }
        PutI16(r + QM_TOTAL_CALLS, static_cast<int16_t>(e.TotalCalls));
        r[QM_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
        r[QM_DUPLEX] = e.Duplex ? 'H' : 'F';
        PutCounted(r + QM_PASSWORD, 31, e.Password);
    }
}

// ---- Format 7, "Qmodem50" --------------------------------------------------------------

enum : size_t {
    Q5_NAME = 0, Q5_NUMBER = 28, Q5_PASSWORD = 48, Q5_SPEED = 63, Q5_DATA_BITS = 67,
    Q5_STOP_BITS = 68, Q5_PARITY = 69, Q5_SCRIPT = 71, Q5_TOTAL_CALLS = 91, Q5_PROTOCOL = 95,
    Q5_DUPLEX = 96, Q5_SIZE = 119,
};
static_assert(200 * Q5_SIZE == 23800);

void LoadQmodem50(PhoneBook &book, const uint8_t *image)
{
    for (int i = 0; i < PhoneEntryCount; i++) {
        const uint8_t *r = image + i * Q5_SIZE;
        PhoneEntry &e = book.Entries[i];
        GetCounted(e.Name, r + Q5_NAME, 28);
        GetCounted(e.Number, r + Q5_NUMBER, 20);
        GetCounted(e.Password, r + Q5_PASSWORD, 15);
        e.EntrySpeed = GetI32(r + Q5_SPEED);
        e.EntryDataBits = r[Q5_DATA_BITS];
        e.EntryStopBits = r[Q5_STOP_BITS];
        GetParityLetter(e.EntryParity, r[Q5_PARITY]);
        GetCounted(e.ScriptFile, r + Q5_SCRIPT, 20);
        e.TotalCalls = GetU16(r + Q5_TOTAL_CALLS);
        e.EntryProtocol = static_cast<char>(r[Q5_PROTOCOL]);
        e.Duplex = r[Q5_DUPLEX] == 'H' ? 1 : 0;
        e.LastCall[0] = 0;
        e.InfoFile[0] = 0;
    }
}

void PatchQmodem50(const PhoneBook &book, uint8_t *image)
{
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!ChangedEntry(book, i))
            continue;
        uint8_t *r = image + i * Q5_SIZE;
        const PhoneEntry &e = book.Entries[i];
        PutCounted(r + Q5_NAME, 28, e.Name);
        PutCounted(r + Q5_NUMBER, 20, e.Number);
        PutCounted(r + Q5_PASSWORD, 15, e.Password);
        PutI32(r + Q5_SPEED, e.EntrySpeed);
        r[Q5_DATA_BITS] = e.EntryDataBits;
        r[Q5_STOP_BITS] = e.EntryStopBits;
        PutParityLetter(r + Q5_PARITY, e.EntryParity);
        PutCounted(r + Q5_SCRIPT, 20, e.ScriptFile);
        PutI16(r + Q5_TOTAL_CALLS, static_cast<int16_t>(e.TotalCalls));
        r[Q5_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
        r[Q5_DUPLEX] = e.Duplex ? 'H' : 'F';
    }
}

// ---- Format 4, "Boyan" -----------------------------------------------------------------

enum : size_t {
    BO_NAME = 1, BO_NUMBER = 31, BO_SCRIPT = 48, BO_SPEED = 57, BO_PARITY = 58,
    BO_PROTOCOL = 59, BO_LAST_CALL = 60, BO_EMULATION = 65, BO_SIZE = 70,
};
static_assert(200 * BO_SIZE == 14000);

void LoadBoyan(PhoneBook &book, const uint8_t *image)
{
    for (int i = 0; i < PhoneEntryCount; i++) {
        const uint8_t *r = image + i * BO_SIZE;
        PhoneEntry &e = book.Entries[i];
        GetCounted(e.Name, r + BO_NAME, 30);
        GetCounted(e.Number, r + BO_NUMBER, 17);
        GetCounted(e.ScriptFile, r + BO_SCRIPT, 9);
        GetSpeedCode(e.EntrySpeed, r[BO_SPEED], 7);
        e.EntryParity = r[BO_PARITY];
        e.EntryProtocol = static_cast<char>(r[BO_PROTOCOL]);
        GetText(e.LastCall, r + BO_LAST_CALL, 5);
        e.EntryEmulation = static_cast<char>(r[BO_EMULATION]);
        e.TotalCalls = 0;
        e.Duplex = 0;
        e.Password[0] = 0;
        e.EntryStopBits = 1;
        e.EntryDataBits = 8;
        e.InfoFile[0] = 0;
    }
}

void PatchBoyan(const PhoneBook &book, uint8_t *image)
{
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!ChangedEntry(book, i))
            continue;
        uint8_t *r = image + i * BO_SIZE;
        const PhoneEntry &e = book.Entries[i];
        PutCounted(r + BO_NAME, 30, e.Name);
        PutCounted(r + BO_NUMBER, 17, e.Number);
        PutCounted(r + BO_SCRIPT, 9, e.ScriptFile);
        PutSpeedCode(r + BO_SPEED, e.EntrySpeed, 7);
        r[BO_PARITY] = e.EntryParity;
        r[BO_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
    }
}

// ---- Formats 2 "PC+ TD" and 8 "Procomm+" -----------------------------------------------

enum : size_t {
    PC_CODE_SIZE = 25, PC_CODES = 250, PC_NAME = 0, PC_NUMBER = 25, PC_SPEED = 46,
    PC_PARITY = 48, PC_DATA_BITS = 49, PC_STOP_BITS = 50, PC_DUPLEX = 51, PC_SCRIPT = 52,
    PC_LAST_CALL = 61, PC_PROTOCOL = 72, PC_EMULATION = 73, PC_SIZE = 74, PP_SIZE = 114,
};
static_assert(PC_CODES + 200 * PC_SIZE == 15050 && PC_CODES + 200 * PP_SIZE == 23050);

// These files number odd parity 1 and even 2.
uint8_t ParityFromPcPlus(uint8_t v) { return v == 1 ? 2 : v == 2 ? 1 : 0; }
uint8_t ParityToPcPlus(uint8_t v) { return v == 1 ? 2 : v == 2 ? 1 : 0; }

void LoadPcPlus(PhoneBook &book, const uint8_t *image, size_t recordSize, bool hasSpeed)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        GetText(book.DialingCodes[c], image + c * PC_CODE_SIZE, 20);
    for (int i = 0; i < PhoneEntryCount; i++) {
        const uint8_t *r = image + PC_CODES + i * recordSize;
        PhoneEntry &e = book.Entries[i];
        GetText(e.Name, r + PC_NAME, 25);
        TrimRight(e.Name);
        GetText(e.Number, r + PC_NUMBER, 21);
        TrimRight(e.Number);
        e.EntrySpeed = hasSpeed ? GetU16(r + PC_SPEED) : Config.Speed;
        e.EntryParity = ParityFromPcPlus(r[PC_PARITY]);
        e.EntryDataBits = r[PC_DATA_BITS];
        e.EntryStopBits = r[PC_STOP_BITS];
        e.Duplex = r[PC_DUPLEX];
        GetText(e.ScriptFile, r + PC_SCRIPT, 9);
        GetText(e.LastCall, r + PC_LAST_CALL, 8);
        e.EntryProtocol = static_cast<char>(r[PC_PROTOCOL]);
        e.EntryEmulation = static_cast<char>(r[PC_EMULATION]);
        e.InfoFile[0] = 0;
    }
}

void PatchPcPlus(const PhoneBook &book, uint8_t *image, size_t recordSize, bool hasSpeed)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        PutText(image + c * PC_CODE_SIZE, PC_CODE_SIZE, PC_CODE_SIZE - 1, book.DialingCodes[c]);
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!ChangedEntry(book, i))
            continue;
        uint8_t *r = image + PC_CODES + i * recordSize;
        const PhoneEntry &e = book.Entries[i];
        PutText(r + PC_NAME, 25, 24, e.Name);
        PutText(r + PC_NUMBER, 21, 20, e.Number);
        if (hasSpeed)
            PutSpeed16(r + PC_SPEED, e.EntrySpeed);
        r[PC_PARITY] = ParityToPcPlus(e.EntryParity);
        r[PC_DATA_BITS] = e.EntryDataBits;
        r[PC_STOP_BITS] = e.EntryStopBits;
        r[PC_DUPLEX] = e.Duplex;
        PutText(r + PC_SCRIPT, 9, 8, e.ScriptFile);
        PutText(r + PC_LAST_CALL, 8, 8, e.LastCall);
        r[PC_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
        r[PC_EMULATION] = static_cast<uint8_t>(e.EntryEmulation);
    }
}

// ---- Format 5, "Procomm" ---------------------------------------------------------------

enum : size_t {
    PR_HEADER = 150, PR_NAME = 0, PR_NUMBER = 25, PR_SPEED = 40, PR_PARITY = 46,
    PR_DATA_BITS = 47, PR_STOP_BITS = 48, PR_DUPLEX = 49, PR_SCRIPT = 50, PR_SIZE = 60,
    PR_RECORDS = 100,
};
static_assert(PR_HEADER + PR_RECORDS * PR_SIZE == 6150);

void GetDigit(uint8_t &field, uint8_t c)
{
    if (c >= '0' && c <= '9')
        field = static_cast<uint8_t>(c - '0');
}

void PutDigit(uint8_t *p, uint8_t v)
{
    if (v <= 9)
        *p = static_cast<uint8_t>('0' + v);
}

void LoadProcomm(PhoneBook &book, const uint8_t *image)
{
    for (size_t i = 0; i < PR_RECORDS; i++) {
        const uint8_t *r = image + PR_HEADER + i * PR_SIZE;
        PhoneEntry &e = book.Entries[i];
        GetText(e.Name, r + PR_NAME, 25);
        TrimRight(e.Name);
        if (std::strcmp(e.Name, "........................") == 0)
            e.Name[0] = 0;
        GetText(e.Number, r + PR_NUMBER, 15);
        TrimRight(e.Number);
        if (std::strcmp(e.Number, ". ... ...-....") == 0)
            e.Number[0] = 0;
        char digits[7];
        GetText(digits, r + PR_SPEED, 6);
        e.EntrySpeed = static_cast<int32_t>(std::strtol(digits, nullptr, 10));
        GetParityLetter(e.EntryParity, r[PR_PARITY]);
        GetDigit(e.EntryDataBits, r[PR_DATA_BITS]);
        GetDigit(e.EntryStopBits, r[PR_STOP_BITS]);
        e.Duplex = r[PR_DUPLEX] == 'Y' ? 1 : 0;
        GetText(e.ScriptFile, r + PR_SCRIPT, 10);
        TrimRight(e.ScriptFile);
        e.InfoFile[0] = 0;
    }
}

void PatchProcomm(const PhoneBook &book, uint8_t *image)
{
    for (size_t i = 0; i < PR_RECORDS; i++) {
        if (!ChangedEntry(book, static_cast<int>(i)))
            continue;
        uint8_t *r = image + PR_HEADER + i * PR_SIZE;
        const PhoneEntry &e = book.Entries[i];
        PutText(r + PR_NAME, 25, 25, e.Name);
        PutText(r + PR_NUMBER, 15, 15, e.Number);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(e.EntrySpeed));
        PutText(r + PR_SPEED, 6, 6, digits);
        PutParityLetter(r + PR_PARITY, e.EntryParity);
        PutDigit(r + PR_DATA_BITS, e.EntryDataBits);
        PutDigit(r + PR_STOP_BITS, e.EntryStopBits);
        r[PR_DUPLEX] = e.Duplex ? 'Y' : 'N';
        PutText(r + PR_SCRIPT, 10, 10, e.ScriptFile);
    }
}

// ---- Format 6, Telix -------------------------------------------------------------------

enum : size_t {
    TX_HEADER = 64, TX_NAME = 0, TX_NUMBER = 25, TX_SPEED = 42, TX_DATA_BITS = 44,
    TX_STOP_BITS = 45, TX_SCRIPT = 46, TX_TERMINAL = 66, TX_PROTOCOL = 67, TX_PASSWORD = 72,
    TX_SIZE = 86,
};

std::string QmodemPrePath(const std::string &bookPath)
{
    const size_t slash = bookPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : bookPath.substr(0, slash + 1);
    return ResolveNoCase(dir + "QMODEM.PRE");
}

} // namespace

int ForeignRecordCount(int format)
{
    switch (format) {
    case FormatOldVr: case FormatPcPlusTd: case FormatQmodem: case FormatBoyan:
    case FormatQmodem50: case FormatProcommPlus:
        return PhoneEntryCount;
    case FormatProcomm:
        return PR_RECORDS;
    default:
        return 0;
    }
}

void LoadForeignBook(PhoneBook &book, int format, const uint8_t *image, size_t size,
                     const std::string &bookPath)
{
    switch (format) {
    case FormatOldVr: LoadOldVr(book, image); break;
    case FormatPcPlusTd: LoadPcPlus(book, image, PC_SIZE, true); break;
    case FormatProcommPlus: LoadPcPlus(book, image, PP_SIZE, false); break;
    case FormatQmodem:
        LoadQmodem(book, image);
        ReadQmodemPre(book.DialingCodes, bookPath);
        break;
    case FormatQmodem50:
        LoadQmodem50(book, image);
        ReadQmodemPre(book.DialingCodes, bookPath);
        break;
    case FormatBoyan: LoadBoyan(book, image); break;
    case FormatProcomm:
        ClearPhoneBook(book);
        book.LastEntryIndex = PR_RECORDS - 1;
        LoadProcomm(book, image);
        break;
    default: break;
    }
    (void)size;
}

void PatchForeignBook(const PhoneBook &book, int format, uint8_t *image, size_t size)
{
    switch (format) {
    case FormatOldVr: PatchOldVr(book, image); break;
    case FormatPcPlusTd: PatchPcPlus(book, image, PC_SIZE, true); break;
    case FormatProcommPlus: PatchPcPlus(book, image, PP_SIZE, false); break;
    case FormatQmodem: PatchQmodem(book, image); break;
    case FormatQmodem50: PatchQmodem50(book, image); break;
    case FormatBoyan: PatchBoyan(book, image); break;
    case FormatProcomm: PatchProcomm(book, image); break;
    default: break;
    }
    (void)size;
}

void LoadTelixRecords(PhoneBook &book, const uint8_t *image, size_t size)
{
    for (int i = 0; i < PhoneEntryCount; i++) {
        const size_t at = TX_HEADER + static_cast<size_t>(i) * TX_SIZE;
        if (at + TX_SIZE > size)
            break;
        const uint8_t *r = image + at;
        PhoneEntry &e = book.Entries[i];
        GetText(e.Name, r + TX_NAME, 25);
        GetText(e.Number, r + TX_NUMBER, 17);
        GetSpeedCode(e.EntrySpeed, r[TX_SPEED], 9);
        e.EntryDataBits = r[TX_DATA_BITS];
        e.EntryStopBits = r[TX_STOP_BITS];
        GetText(e.ScriptFile, r + TX_SCRIPT, 12);
        if (r[TX_TERMINAL] == 0)
            e.EntryEmulation = 'T';
        else if (r[TX_TERMINAL] <= 4)
            e.EntryEmulation = 'A';
        e.EntryProtocol = static_cast<char>(r[TX_PROTOCOL]);
        GetText(e.Password, r + TX_PASSWORD, 14);
        e.InfoFile[0] = 0;
    }
}

int ReadQmodemPre(char (*codes)[DialCodeSize], const std::string &bookPath)
{
    const std::string path = QmodemPrePath(bookPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    for (size_t c = 0; c < DialCodeCount; c++) {
        std::string line;
        int ch;
        bool any = false;
        while ((ch = std::fgetc(f)) != EOF) {
            any = true;
            if (ch == '\n')
                break;
            if (line.size() < 256)
                line.push_back(static_cast<char>(ch));
        }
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
        text.append(codes[c], strnlen(codes[c], DialCodeSize));
        text.push_back('\n');
    }
    return ReplaceFile(QmodemPrePath(bookPath), text.data(), text.size(), error);
}

int ConvertTelixBook(const uint8_t *image, size_t size)
{
    static const char status[] =
        "\xB1 Enter a new name for the converted Telix phone directory        \xB1 ESC=Abort \xB1";
    if (Phone == nullptr)
        return -1;
    PhoneBook &book = *Phone;
    char name[sizeof Config.PhoneFile];
    SetSlot(name, "TLX2VR");
    std::vector<uint8_t> native(NATIVE_SIZE);
    for (;;) {
        PhoneUi.Status(status);
        if (PhoneUi.AskLine("Telix phone directories must be converted to VR format", name,
                            sizeof name, 2) != 0)
            return -1;
        // Never overwrite a file the user already has.
        if (name[0] == 0 || ExistsNoCase(name))
            continue;
        ClearPhoneBook(book);
        LoadTelixRecords(book, image, size);
        EncodeNativeBook(book, native.data());
        std::string error;
        if (CreateNewFile(name, native.data(), native.size(), error) == 0)
            break;
    }
    std::memset(book.Marks, 0, sizeof book.Marks);
    book.CurrentEntry = 0;
    book.FirstShown = 0;
    SetSlot(Config.PhoneFile, name);
    return LoadPhoneBook(Config.PhoneFile);
}
