// The dialing directory in memory: 200 entries, ten dialing codes and the screen's place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dialer/dial_codes.h"
#include "dialer/phone_entry.h"

inline constexpr int PhoneEntryCount = 200;

// Formats are told apart by file size alone.
enum PhoneFormat {
    FormatUnknown = 0,
    FormatOldVr = 1,
    FormatPcPlusTd = 2,
    FormatQmodem = 3,
    FormatBoyan = 4,
    FormatProcomm = 5,
    FormatTelix = 6,
    FormatQmodem50 = 7,
    FormatProcommPlus = 8,
    FormatNative = 9,
};

struct PhoneBook {
    PhoneEntry Entries[PhoneEntryCount];
    char DialingCodes[DialCodeCount][DialCodeSize];   // codes A to J
    int LastEntryIndex;         // 199, or 99 while a Procomm directory is loaded
    int BookFormat;
    uint8_t Marks[PhoneEntryCount];   // 0 not marked, 1 marked, 2 marked and script to learn
    int CurrentEntry;
    int FirstShown;
};
