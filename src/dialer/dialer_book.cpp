/*
 * Counts marks over all 200 slots, not only up to LastEntryIndex.
 */
#include "dialer/dialer_book.h"

int MarkedCount()
{
    int n = 0;
    for (int i = 0; i < PhoneEntryCount; ++i)
        n += Phone->Marks[i] != 0;
    return n;
}
