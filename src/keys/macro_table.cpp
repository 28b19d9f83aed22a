#include "keys/macro_table.h"

#include <strings.h>

MacroRecord MacroTable[MacroTableSize];
int MacroCount = 0;
MacroSeamTable MacroSeams;

MacroRecord *FindMacroForKey(int key)
{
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
