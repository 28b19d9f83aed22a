// Sorting the phone book's entries.
#pragma once

struct PhoneEntry;

enum class SortOrder { NameAscending, NameDescending, TotalCalls };

// Whether a goes before b: empty names last in every order; names without regard to case;
// by calls the higher count first, equal counts by name A-Z.
bool EntryBefore(const PhoneEntry &a, const PhoneEntry &b, SortOrder order);

// Sorts entries[0..count) in place and marks every one of them modified.
void SortEntries(PhoneEntry *entries, int count, SortOrder order);

// The "Sort Entries" menu, then the sort of all 200 entries; nothing on ESC.
void SortMenu();
