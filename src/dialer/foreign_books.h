// Dialing directories of other programs, read into the phone book and written back in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialer/phone_book.h"

// Entries a format's file holds (200, or 100 for Procomm); 0 for formats without records.
int ForeignRecordCount(int format);

// Reads a book image of format 1-5, 7 or 8 into the table. bookPath is the phone-book
// file, beside which "QMODEM.PRE" holds the Qmodem dialing codes.
void LoadForeignBook(PhoneBook &book, int format, const uint8_t *image, size_t size,
                     const std::string &bookPath);

// Rewrites, inside the stored image, the records of changed entries and the dialing codes;
// bytes no field maps keep their stored values. Flags are left to the caller.
void PatchForeignBook(const PhoneBook &book, int format, uint8_t *image, size_t size);

// Telix directory records (from offset 64) into a cleared table.
void LoadTelixRecords(PhoneBook &book, const uint8_t *image, size_t size);

// Asks for a new name, converts the Telix image into a new native file there and loads it:
// 9, or -1 when the user gives up.
int ConvertTelixBook(const uint8_t *image, size_t size);

// "QMODEM.PRE" beside bookPath: ten lines, codes A to J. Reading leaves the codes as they are
// when the file is missing; 0 or -1.
int ReadQmodemPre(char (*codes)[DialCodeSize], const std::string &bookPath);
[[nodiscard]] int WriteQmodemPre(const char (*codes)[DialCodeSize], const std::string &bookPath,
                                 std::string &error);
