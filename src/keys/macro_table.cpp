/*
 * Holds the in-memory macro table and moves records between it and the 103-byte file layout. Both
 * lookups scan only the first MacroCount records, never past MacroTableSize, and return the first
 * match. Encoding and decoding copy each field to its fixed file offset, so the layout does not
 * depend on how the struct is laid out in memory.
 */
#include "keys/macro_table.h"

#include <strings.h>

#include "config/byte_codec.h"
#include "keys/translate_tables.h"

// Each array must be exactly as wide as its file slot, or the slot copies would read or write past
// a field.
static_assert(sizeof(MacroRecord::name) == MR_TEXT - MR_NAME &&
              sizeof(MacroRecord::text) == MR_KEY_CODE - MR_TEXT);

MacroRecord MacroTable[MacroTableSize];
int MacroCount = 0;

MacroRecord *FindMacroForKey(int key)
{
    // The key is compared after truncation to 16 bits, so a key of 0x1001C matches a record whose
    // code is 0x001C.
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++)
        if (MacroTable[i].keyCode == static_cast<uint16_t>(key))
            return &MacroTable[i];
    return nullptr;
}

MacroRecord *FindMacroByName(const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++)
        if (strncasecmp(MacroTable[i].name, name, MacroNameSize) == 0)
            return &MacroTable[i];
    return nullptr;
}

void EncodeMacroRecord(const MacroRecord &m, uint8_t *out)
{
    PutSlot(out + MR_NAME, m.name, MacroNameSize);
    PutSlot(out + MR_TEXT, m.text, MacroTextSize);
    PutI16(out + MR_KEY_CODE, static_cast<int16_t>(m.keyCode));
}

void DecodeMacroRecord(MacroRecord &m, const uint8_t *in)
{
    GetSlot(m.name, in + MR_NAME, MacroNameSize);
    GetSlot(m.text, in + MR_TEXT, MacroTextSize);
    m.keyCode = static_cast<uint16_t>(GetI16(in + MR_KEY_CODE));
}

void ResetKeysState()
{
    MacroCount = 0;
    for (int i = 0; i < TranslateTableSize; i++)
        InputTranslateTable[i] = OutputTranslateTable[i] = static_cast<uint16_t>(i);
}
