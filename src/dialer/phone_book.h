// The dialing directory in memory (200 entries and ten dialing codes) and its files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialer/book_table.h"

enum : size_t {
    NATIVE_CODES = 0,
    NATIVE_ENTRIES = DialCodeCount * DialCodeSize,
    NATIVE_SIZE = NATIVE_ENTRIES + PhoneEntryCount * PE_SIZE,
};
static_assert(NATIVE_ENTRIES == 320 && NATIVE_SIZE == 43920);

// The one phone book; null until the first OpenPhoneBook (or LoadPhoneBook).
extern PhoneBook *Phone;

// Prompts and notices of the phone-book operations. The screen layer fills these in; the
// defaults draw nothing and answer every prompt with ESC.
struct PhoneBookUi {
    void (*Status)(const char *text);                              // one line on StatusRow
    int (*AskLine)(const char *title, char *text, size_t size, int row);  // 0, or -1 on ESC
    void (*Notice)(const char *title, const char *const *lines, size_t count);  // waits for a key
};
extern PhoneBookUi PhoneUi;

// Points PhoneUi at the real screen: status row, boxed prompts and message boxes.
void UsePhoneBookScreenUi();

int PhoneFormatOfSize(long long size);
const char *PhoneFormatName(int format);   // as the phone-book screen shows it

// Format code 1-9 of the loaded file, 0 for an unknown size, -1 when the file can be neither
// read nor created (or a conversion was abandoned). A missing file is created with the
// default book first.
[[nodiscard]] int LoadPhoneBook(const char *fileName);

// Loads Config.PhoneFile, asking for another name until a book loads; -1 when the user
// gives up with ESC.
[[nodiscard]] int OpenPhoneBook();

// Writes the changed entries (and the dialing codes) back into the file in its own format.
// Flags are cleared only once the file is written. 0, or -1 with PhoneBookError() set.
[[nodiscard]] int SavePhoneBook(const char *fileName);

// Saves into Config.PhoneFile and releases the table. When the save fails the table is kept
// and -1 returned, so that nothing the user changed is dropped unnoticed.
[[nodiscard]] int ClosePhoneBook();

// Drops the table without saving it.
void ReleasePhoneBook();

// Zeroes the entries and dialing codes, then gives every entry the new-entry values.
void ClearPhoneBook();
void ClearPhoneBook(PhoneBook &book);

// The cleared book with a sample first entry, written to a new native file.
[[nodiscard]] int WriteDefaultBook(const char *fileName);

// Gives an entry the new-entry values of the live configuration.
void MakeNewEntry(PhoneEntry &e);

// Index of the entry filled with name and number, or -1 when none is free.
int AddEntry(const char *name, const char *number);

bool NumberKnown(const char *text);

// Opens a blank entry at position, pushing the rest down; -1 (after a notice) when the last
// entry is in use.
int InsertEntry(int position);

// Asks for a new file name and writes the whole book there in native form, then opens it.
// 0 when done, -1 on ESC or when the new book cannot be opened.
int WriteNativeCopy();

// The letters of the codes that are set, a blank for each empty one (ten characters).
void DialingCodeLetters(char out[DialCodeCount + 1]);

const std::string &PhoneBookError();

// Byte images of the native file.
void EncodeNativeBook(const PhoneBook &book, uint8_t *out);
void DecodeNativeBook(PhoneBook &book, const uint8_t *in);
