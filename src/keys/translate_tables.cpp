#include "keys/translate_tables.h"

namespace {

constexpr TranslateTable IdentityTable()
{
    TranslateTable t{};
    for (int i = 0; i < TranslateTableSize; i++)
        t[i] = static_cast<uint16_t>(i);
    return t;
}

}  // namespace

// Both tables are the identity until a translate file is loaded.
TranslateTable InputTranslateTable = IdentityTable();
TranslateTable OutputTranslateTable = IdentityTable();
TranslateSeamTable TranslateSeams;

int TranslateInput(int c)
{
    return InputTranslateTable[c & 0xFF] & 0xFF;
}

int OutputTranslate(int c)
{
    return OutputTranslateTable[c & 0xFF];
}

void LoadTranslateTable(int which)
{
    if (TranslateSeams.load)
        TranslateSeams.load(which);
}

void SaveTranslateTable(int which)
{
    if (TranslateSeams.save)
        TranslateSeams.save(which);
}
