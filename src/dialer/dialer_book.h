// The phone-book data the dialer and its screen work on, reached through a few accessors.
#pragma once
#include <cstdint>

#if __has_include("dialer/phone_book.h")
#include "dialer/phone_book.h"
#else
#define VR_DIALER_BOOK_STANDIN 1
#include "dialer/dial_codes.h"
struct PhoneEntry {
    char Name[31];
    char Number[41];
    int32_t EntrySpeed;
    uint8_t EntryDataBits, EntryParity, EntryStopBits;
    char Password[31];
    char ScriptFile[31];
    uint8_t Duplex;
    char LastCall[9];
    uint8_t Reserved;
    uint16_t TotalCalls;
    char EntryEmulation, EntryProtocol;
    uint8_t Modified;
    char InfoFile[61];
};
inline constexpr int PhoneEntryCount = 200;
struct PhoneBook {
    PhoneEntry Entries[PhoneEntryCount];
    char DialingCodes[DialCodeCount][DialCodeSize];
    int LastEntryIndex;
    int BookFormat;
    uint8_t Marks[PhoneEntryCount];
    int CurrentEntry;
    int FirstShown;
};
extern PhoneBook *Phone;
bool EntryIsFree(const PhoneEntry &e);
void MakeNewEntry(PhoneEntry &e);
#endif

inline PhoneEntry &BookEntry(int index) { return Phone->Entries[index]; }
inline uint8_t &BookMark(int index) { return Phone->Marks[index]; }
inline int BookLastIndex() { return Phone->LastEntryIndex; }
inline bool EntryInUse(const PhoneEntry &e) { return !EntryIsFree(e); }
int MarkedCount();
