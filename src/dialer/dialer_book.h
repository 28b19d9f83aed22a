// The phone-book data the dialer and its screen work on, reached through a few accessors.
#pragma once
#include <cstdint>

#include "dialer/phone_book.h"

inline PhoneEntry &BookEntry(int index) { return Phone->Entries[index]; }
inline uint8_t &BookMark(int index) { return Phone->Marks[index]; }
inline int BookLastIndex() { return Phone->LastEntryIndex; }
inline bool EntryInUse(const PhoneEntry &e) { return !EntryIsFree(e); }
int MarkedCount();
