/*
 * Sorts the phone book in one of three orders chosen from a menu. CompareNames gives a case-blind
 * order of names, and EntryBefore applies the chosen order on top of it, keeping empty names last.
 * SortEntries runs a stable sort with EntryBefore and then flags every entry modified.
 */
#include "dialer/sort_entries.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/phone_screen_texts.h"
#include "screen/menus.h"

namespace {

int CompareNames(const PhoneEntry &a, const PhoneEntry &b)
{
    // Lengths are capped at the buffer size, so names with no terminator are compared within their
    // buffers.
    size_t na = strnlen(a.Name, sizeof a.Name), nb = strnlen(b.Name, sizeof b.Name);
    for (size_t i = 0; i < na && i < nb; ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a.Name[i]));
        int cb = std::toupper(static_cast<unsigned char>(b.Name[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter sorts first: "abc" against "ABCD" gives
    // -1.
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

bool EntryBefore(const PhoneEntry &a, const PhoneEntry &b, SortOrder order)
{
    // By calls, the higher count goes first; equal counts fall through to the name comparison A-Z.
    if (order == SortOrder::TotalCalls && a.TotalCalls != b.TotalCalls)
        return a.TotalCalls > b.TotalCalls;
    bool emptyA = a.Name[0] == '\0', emptyB = b.Name[0] == '\0';
    // An empty name goes after any non-empty one, and two empty names count as equal.
    if (emptyA || emptyB)
        return !emptyA && emptyB;
    int c = CompareNames(a, b);
    return order == SortOrder::NameDescending ? c > 0 : c < 0;
}

void SortEntries(PhoneEntry *entries, int count, SortOrder order)
{
    // The stable sort keeps entries that compare equal, such as blanks, in their current order.
    std::stable_sort(entries, entries + count, [order](const PhoneEntry &a, const PhoneEntry &b) {
        return EntryBefore(a, b, order);
    });
    for (int i = 0; i < count; ++i)
        entries[i].Modified = 1;
}

void SortMenu()
{
    static MenuItem items[] = {
        {"Sort by name A-Z", 21, 0, 0, 0, 'r', nullptr, nullptr},
        {"Sort by name Z-A", 21, 0, 0, 0, 'r', nullptr, nullptr},
        {"Sort by Total calls", 21, 0, 0, 0, 'r', nullptr, nullptr},
        {"!END!", 0, 0, 0, 0, 'n', nullptr, nullptr},
    };
    int choice = MenuSelect(ConfiguredMenu(15, 6, 37, 10, 21, items, SortHelp, SortHelp, "Sort Entries", 1));
    // ESC or any result outside 0..2 leaves the book unsorted.
    if (choice < 0 || choice > 2)
        return;
    DialerStatus(StatusSorting);
    static const SortOrder orders[] = {SortOrder::NameAscending, SortOrder::NameDescending,
                                       SortOrder::TotalCalls};
    // The choice indexes orders, which follows the menu's row order.
    SortEntries(Phone->Entries, PhoneEntryCount, orders[choice]);
}
