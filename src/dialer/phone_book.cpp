/*
 * Keeps the one in-memory phone book behind the global Phone, created on first use by Book(), and
 * moves it between memory and files. A file's format is chosen from its size alone: native files
 * are decoded whole, other known formats go through LoadForeignBook, and Telix files are converted
 * into a new native file. A save rereads the file, patches the dialing codes and the entries whose
 * Modified flag is set into that image, writes it only if a byte changed, and then clears the
 * flags. Prompts go through the PhoneUi hooks, and failures leave their text in LastError for
 * PhoneBookError.
 */
#include "dialer/phone_book.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "config/file_names.h"
#include "dialer/foreign_books.h"

PhoneBook *Phone = nullptr;

namespace {

void NoStatus(const char *) {}
int NoAnswer(const char *, char *, size_t, int) { return -1; }
void NoNotice(const char *, const char *const *, size_t) {}

// Set by each failing load, save or create path and never cleared on success, so it holds the most
// recent failure.
std::string LastError;

const char ErrorLoadingText[] =
    "\xB1 Error loading Dialing Directory! \xB1 Edit directory name or ESC to exit dialer\xB1";
const char UnknownFormatText[] =
    "\xB1 Unknown dialing directory format \xB1 Edit directory name or ESC to exit dialer\xB1";
const char NativeCopyText[] =
    "\xB1 ARROWS \xB1 INS \xB1 DEL \xB1 Edit new phone book                       \xB1 ESC to quit \xB1";

// First letters of "TTY", "ANSI", "Quorix" and "VT-100".
const char EmulationLetters[] = {'T', 'A', 'Q', 'V'};

// A new table is value-initialised to zeros with the cursor at 0 and every entry in range; no file
// is read here.
PhoneBook &Book()
{
    if (Phone == nullptr) {
        Phone = new PhoneBook{};
        Phone->LastEntryIndex = PhoneEntryCount - 1;
    }
    return *Phone;
}

// Reads up to `limit` bytes of the book; the file's size goes to `size`.
int ReadImage(const std::string &path, std::vector<uint8_t> &image, long long &size, size_t limit)
{
    return ReadRegularFile(path, limit, image, &size);
}

std::string Describe(const char *what, const std::string &path)
{
    // Reads errno at the time of the call, so it must directly follow the call that failed.
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Only the first count entries are cleared, so for a foreign format with fewer records the flags
// of later entries stay set.
void ClearFlags(PhoneBook &book, int count)
{
    for (int i = 0; i < count; i++)
        book.Entries[i].Modified = 0;
}

bool AnyChanged(const PhoneBook &book)
{
    for (const PhoneEntry &e : book.Entries)
        if (e.Modified)
            return true;
    return false;
}

// The dialing codes are always rewritten. Entries are rewritten only when flagged, and their
// stored Modified byte is 0, so the flag never persists in the file.
void PatchNative(const PhoneBook &book, uint8_t *image)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        PutSlot(image + NATIVE_CODES + c * DialCodeSize, book.DialingCodes[c], DialCodeSize);
    for (int i = 0; i < PhoneEntryCount; i++) {
        if (!book.Entries[i].Modified)
            continue;
        PhoneEntry stored = book.Entries[i];
        stored.Modified = 0;
        EncodePhoneEntry(stored, image + NATIVE_ENTRIES + i * PE_SIZE);
    }
}

// Asks for a new name, converts the Telix image into a new native file there and loads it:
// 9, or -1 when the user gives up.
int ConvertTelixBook(const uint8_t *image, size_t size)
{
    static const char status[] =
        "\xB1 Enter a new name for the converted Telix phone directory        \xB1 ESC=Abort \xB1";
    PhoneBook &book = Book();
    char name[sizeof Config.PhoneFile];
    SetSlot(name, "TLX2VR");
    std::vector<uint8_t> native(NATIVE_SIZE);
    // Repeats until a new file is created; an empty name or one that already exists simply asks
    // again.
    for (;;) {
        PhoneUi.Status(status);
        if (PhoneUi.AskLine("Telix phone directories must be converted to VR format", name,
                            sizeof name, 2) != 0)
            return -1;
        // Never overwrite a file the user already has.
        if (name[0] == 0 || ExistsNoCase(name))
            continue;
        // The table is cleared on each attempt, so a retry after a failed create starts from fresh
        // entries. No book path is passed to the loader.
        ClearPhoneBook(book);
        LoadForeignBook(book, FormatTelix, image, size, "");
        EncodeNativeBook(book, native.data());
        std::string error;
        if (CreateNewFile(name, native.data(), native.size(), error) == 0)
            break;
    }
    // Marks and the cursor are reset because the entries were replaced.
    std::memset(book.Marks, 0, sizeof book.Marks);
    book.CurrentEntry = 0;
    book.FirstShown = 0;
    SetSlot(Config.PhoneFile, name);
    // The new file has the native size, so this load decodes it directly and cannot convert again.
    return LoadPhoneBook(Config.PhoneFile);
}

} // namespace

PhoneBookUi PhoneUi = {NoStatus, NoAnswer, NoNotice};

// Exact sizes are tested before the Telix rule, a 64-byte header plus 86-byte records. For
// example, 64 + 200 * 86 = 17264 is Telix; sizes below 64, including an empty file, are unknown.
int PhoneFormatOfSize(long long size)
{
    switch (size) {
    case 43920: return FormatNative;
    case 20920: return FormatOldVr;
    case 15050: return FormatPcPlusTd;
    case 23600: return FormatQmodem;
    case 14000: return FormatBoyan;
    case 6150: return FormatProcomm;
    case 23800: return FormatQmodem50;
    case 23050: return FormatProcommPlus;
    default: break;
    }
    if (size >= 64 && (size - 64) % 86 == 0)
        return FormatTelix;
    return FormatUnknown;
}

const char *PhoneFormatName(int format)
{
    switch (format) {
    case FormatNative: return "Vantorel";
    case FormatOldVr: return "OLD VR";
    case FormatPcPlusTd: return "PC+ TD";
    case FormatQmodem: return "Qmodem";
    case FormatBoyan: return "Boyan";
    case FormatProcomm: return "Procomm";
    case FormatQmodem50: return "Qmodem50";
    case FormatProcommPlus: return "Procomm+";
    default: return "";
    }
}

// Writes every entry, including its in-memory Modified byte; callers that create files zero
// PE_MODIFIED afterwards where flags may be set.
void EncodeNativeBook(const PhoneBook &book, uint8_t *out)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        PutSlot(out + NATIVE_CODES + c * DialCodeSize, book.DialingCodes[c], DialCodeSize);
    for (int i = 0; i < PhoneEntryCount; i++)
        EncodePhoneEntry(book.Entries[i], out + NATIVE_ENTRIES + i * PE_SIZE);
}

void DecodeNativeBook(PhoneBook &book, const uint8_t *in)
{
    for (size_t c = 0; c < DialCodeCount; c++)
        GetSlot(book.DialingCodes[c], in + NATIVE_CODES + c * DialCodeSize, DialCodeSize);
    for (int i = 0; i < PhoneEntryCount; i++)
        DecodePhoneEntry(book.Entries[i], in + NATIVE_ENTRIES + i * PE_SIZE);
}

// The memset also zeroes Modified, so a fresh entry is not flagged for saving. An emulation index
// outside 0-3 falls back to 'T'.
void MakeNewEntry(PhoneEntry &e)
{
    std::memset(&e, 0, sizeof e);
    e.EntrySpeed = Config.Speed;
    e.EntryDataBits = static_cast<uint8_t>(Config.DataBits);
    e.EntryParity = static_cast<uint8_t>(Config.Parity);
    e.EntryStopBits = static_cast<uint8_t>(Config.StopBits);
    const int emu = Config.Emulation;
    e.EntryEmulation = emu >= 0 && emu < 4 ? EmulationLetters[emu] : 'T';
    e.EntryProtocol = 'X';
}

void ClearPhoneBook(PhoneBook &book)
{
    std::memset(book.DialingCodes, 0, sizeof book.DialingCodes);
    for (PhoneEntry &e : book.Entries)
        MakeNewEntry(e);
}

void ClearPhoneBook()
{
    ClearPhoneBook(Book());
}

// This replaces the table in memory as well as writing the file; a create failure is left in
// LastError.
int WriteDefaultBook(const char *fileName)
{
    PhoneBook &book = Book();
    ClearPhoneBook(book);
    PhoneEntry &sample = book.Entries[0];
    SetSlot(sample.Name, "Sample entry - edit me");
    SetSlot(sample.Number, "1-555-0100");
    sample.EntryDataBits = 8;
    sample.EntryParity = 0;
    sample.EntryStopBits = 1;
    sample.Duplex = 0;
    sample.EntryEmulation = 'V';
    std::vector<uint8_t> image(NATIVE_SIZE);
    EncodeNativeBook(book, image.data());
    return CreateNewFile(fileName, image.data(), image.size(), LastError);
}

int LoadPhoneBook(const char *fileName)
{
    PhoneBook &book = Book();
    // Reset first because an earlier foreign load may have lowered it.
    book.LastEntryIndex = PhoneEntryCount - 1;
    const std::string path = ResolveNoCase(fileName);
    std::vector<uint8_t> image;
    long long size = 0;
    // At most NATIVE_SIZE bytes are read, but size receives the full file size, so format
    // detection sees the real length.
    if (ReadImage(path, image, size, NATIVE_SIZE) != 0) {
        // Only a missing file leads to writing the default book; any other open failure is an
        // error.
        if (errno != ENOENT) {
            LastError = Describe("cannot open", path);
            return -1;
        }
        if (WriteDefaultBook(path.c_str()) != 0)
            return -1;
        if (ReadImage(path, image, size, NATIVE_SIZE) != 0) {
            LastError = Describe("cannot open", path);
            return -1;
        }
    }
    const int format = PhoneFormatOfSize(size);
    // Handled before the completeness check. A Telix image may be cut at NATIVE_SIZE, but 200
    // records end at byte 17264, well inside that limit.
    if (format == FormatTelix)
        return ConvertTelixBook(image.data(), image.size());
    // Every fixed size is at most NATIVE_SIZE, so a short image here means the read stopped early.
    if (format != FormatUnknown && image.size() < static_cast<size_t>(size)) {
        LastError = "cannot read all of " + path;
        return -1;
    }
    // An unknown format leaves the table as it was and returns 0.
    if (format == FormatNative) {
        DecodeNativeBook(book, image.data());
    } else if (format != FormatUnknown) {
        // Formats that do not clear the table load over the entries already in memory.
        // LastEntryIndex shrinks to the file's record count, so a Procomm book (100 records) ends
        // at 99.
        if (ForeignClearsTable(format))
            ClearPhoneBook(book);
        book.LastEntryIndex = ForeignRecordCount(format) - 1;
        LoadForeignBook(book, format, image.data(), image.size(), path);
    }
    return format;
}

int OpenPhoneBook()
{
    for (;;) {
        const int format = LoadPhoneBook(Config.PhoneFile);
        // BookFormat is set only here, not by LoadPhoneBook. Results of 0 (unknown) and -1 (error)
        // both lead to a new prompt, which starts from the current name.
        if (format >= 1 && format <= 9) {
            Book().BookFormat = format;
            return 0;
        }
        PhoneUi.Status(format < 0 ? ErrorLoadingText : UnknownFormatText);
        char name[sizeof Config.PhoneFile];
        std::memcpy(name, Config.PhoneFile, sizeof name);
        if (PhoneUi.AskLine("Dialing Directory Name", name, sizeof name, 5) != 0)
            return -1;
        SetSlot(Config.PhoneFile, name);
    }
}

int SavePhoneBook(const char *fileName)
{
    if (Phone == nullptr)
        return 0;
    PhoneBook &book = *Phone;
    const std::string path = ResolveNoCase(fileName);
    std::vector<uint8_t> image;
    long long size = 0;
    // The current file serves as the base image, so bytes the book does not model keep their
    // stored values.
    if (ReadImage(path, image, size, NATIVE_SIZE) != 0) {
        if (errno != ENOENT) {
            LastError = Describe("cannot open", path);
            return -1;
        }
        // The file went away while the book was open: keep the whole table, not a blank book.
        image.assign(NATIVE_SIZE, 0);
        EncodeNativeBook(book, image.data());
        for (int i = 0; i < PhoneEntryCount; i++)
            image[NATIVE_ENTRIES + i * PE_SIZE + PE_MODIFIED] = 0;
        if (CreateNewFile(path, image.data(), image.size(), LastError) != 0)
            return -1;
        ClearFlags(book, PhoneEntryCount);
        return 0;
    }

    const int format = PhoneFormatOfSize(size);
    // Telix books are never written and their flags stay set.
    if (format == FormatTelix)
        return 0;
    if (format == FormatUnknown) {
        // An unknown format counts as success only while nothing has changed.
        if (!AnyChanged(book))
            return 0;
        LastError = path + ": unknown dialing directory format; changes not saved";
        return -1;
    }
    if (image.size() < static_cast<size_t>(size)) {
        LastError = "cannot read all of " + path;
        return -1;
    }

    // Kept for comparison, so an unchanged image is not rewritten; the flags are cleared either
    // way.
    const std::vector<uint8_t> stored = image;
    int count = PhoneEntryCount;
    if (format == FormatNative) {
        PatchNative(book, image.data());
    } else {
        PatchForeignBook(book, format, image.data(), image.size());
        // Only the records a foreign file holds have their flags cleared.
        count = ForeignRecordCount(format);
    }
    if (image != stored && ReplaceFile(path, image.data(), image.size(), LastError) != 0)
        return -1;
    ClearFlags(book, count);
    // QMODEM.PRE is rewritten on each save of a Qmodem book, after the book file and its flags
    // have been handled.
    if (format == FormatQmodem || format == FormatQmodem50) {
        std::string error;
        if (WriteQmodemPre(book.DialingCodes, path, error) != 0) {
            LastError = error;
            return -1;
        }
    }
    return 0;
}

int ClosePhoneBook()
{
    if (Phone == nullptr)
        return 0;
    if (SavePhoneBook(Config.PhoneFile) != 0)
        return -1;
    delete Phone;
    Phone = nullptr;
    return 0;
}

void ReleasePhoneBook()
{
    delete Phone;
    Phone = nullptr;
}

int AddEntry(const char *name, const char *number)
{
    PhoneBook &book = Book();
    // Takes the first entry with neither a name nor a number, up to LastEntryIndex, resets it to
    // new-entry values and fills in the two fields.
    for (int i = 0; i <= book.LastEntryIndex && i < PhoneEntryCount; i++) {
        PhoneEntry &e = book.Entries[i];
        if (!EntryIsFree(e))
            continue;
        MakeNewEntry(e);
        SetSlot(e.Name, name);
        SetSlot(e.Number, number);
        return i;
    }
    return -1;
}

bool NumberKnown(const char *text)
{
    if (Phone == nullptr || text == nullptr || text[0] == 0)
        return false;
    // Searches all entries, not only those up to LastEntryIndex, by substring: "555" matches
    // "1-555-0100".
    for (const PhoneEntry &e : Phone->Entries)
        if (std::strstr(e.Number, text) != nullptr)
            return true;
    return false;
}

int InsertEntry(int position)
{
    PhoneBook &book = Book();
    const int last = book.LastEntryIndex;
    if (position < 0 || position > last || last >= PhoneEntryCount)
        return -1;
    // Shifting would push the last entry out of the book, so it must be free.
    if (!EntryIsFree(book.Entries[last])) {
        static const char *const lines[] = {
            "     The last entry will be pushed off of the dialing directory!",
            "                    Cannot insert a blank entry",
            "                          Press any key...",
        };
        PhoneUi.Notice("Cannot insert", lines, 3);
        return -1;
    }
    // Copies from the end downward so each source is read before it is overwritten. Every moved
    // entry is flagged so the save rewrites it in its new slot.
    for (int i = last; i > position; i--) {
        book.Entries[i] = book.Entries[i - 1];
        book.Entries[i].Modified = 1;
    }
    MakeNewEntry(book.Entries[position]);
    book.Entries[position].Modified = 1;
    return 0;
}

int WriteNativeCopy()
{
    if (Phone == nullptr)
        return -1;
    PhoneUi.Status(NativeCopyText);
    // The name starts empty, and the loop asks again on an empty or existing name or a failed
    // create.
    char name[sizeof Config.PhoneFile] = "";
    std::vector<uint8_t> image(NATIVE_SIZE);
    for (;;) {
        if (PhoneUi.AskLine("Enter new VR phone book", name, sizeof name, 5) != 0)
            return -1;
        if (name[0] == 0 || ExistsNoCase(name))
            continue;
        EncodeNativeBook(*Phone, image.data());
        for (int i = 0; i < PhoneEntryCount; i++)
            image[NATIVE_ENTRIES + i * PE_SIZE + PE_MODIFIED] = 0;
        if (CreateNewFile(name, image.data(), image.size(), LastError) == 0)
            break;
    }
    // The copy already holds every change, so the old book may fail to save without loss.
    if (ClosePhoneBook() != 0) {
        // Here the old book is dropped without being saved.
        delete Phone;
        Phone = nullptr;
    }
    SetSlot(Config.PhoneFile, name);
    return OpenPhoneBook();
}

void DialingCodeLetters(char out[DialCodeCount + 1])
{
    // With no book loaded, every position is blank. Codes A and C set give "A C" followed by eight
    // blanks.
    for (size_t c = 0; c < DialCodeCount; c++)
        out[c] = Phone != nullptr && Phone->DialingCodes[c][0] ? static_cast<char>('A' + c) : ' ';
    out[DialCodeCount] = 0;
}

const std::string &PhoneBookError()
{
    return LastError;
}
