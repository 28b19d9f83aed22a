#include "dialer/dialer_book.h"

#ifdef VR_DIALER_BOOK_STANDIN
PhoneBook *Phone;
bool EntryIsFree(const PhoneEntry &e) { return e.Name[0] == '\0' && e.Number[0] == '\0'; }
void MakeNewEntry(PhoneEntry &e) { e = PhoneEntry{}; e.EntryProtocol = 'X'; }
#endif

int MarkedCount()
{
    int n = 0;
    for (int i = 0; i < PhoneEntryCount; ++i)
        n += Phone->Marks[i] != 0;
    return n;
}
