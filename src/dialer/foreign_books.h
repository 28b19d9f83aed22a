// Dialing directories of other programs, read into the phone book and written back in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialer/book_table.h"

// Entries a format's file holds (200, or 100 for Procomm); 0 for formats without records.
int ForeignRecordCount(int format);

// The format's loader starts from a cleared table (new-entry values), not the one in memory.
bool ForeignClearsTable(int format);

// Reads a book image of format 1-8 into the table. bookPath is the phone-book file, beside
// which "QMODEM.PRE" holds the Qmodem dialing codes. Telix records are read from offset 64
// up to the end of the image or the 200th entry.
void LoadForeignBook(PhoneBook &book, int format, const uint8_t *image, size_t size,
                     const std::string &bookPath);

// Rewrites, inside the stored image, the records of changed entries and the dialing codes;
// bytes no field maps keep their stored values. Flags are left to the caller. Telix
// directories are never written back.
void PatchForeignBook(const PhoneBook &book, int format, uint8_t *image, size_t size);

// "QMODEM.PRE" beside bookPath: ten lines, codes A to J. Reading leaves the codes as they are
// when the file is missing; 0 or -1.
int ReadQmodemPre(char (*codes)[DialCodeSize], const std::string &bookPath);
[[nodiscard]] int WriteQmodemPre(const char (*codes)[DialCodeSize], const std::string &bookPath,
                                 std::string &error);
