// The macro table: the programmable keys, each bound to a text that is sent when the key is
// pressed (words in braces run commands). Loading, saving and the built-in key sets come with
// the macro file code; until then those operations are the seams in MacroSeams.
#pragma once
#include <cstdint>
#include <functional>

enum : int { MacroTableSize = 150, MacroNameSize = 20, MacroTextSize = 81 };

struct MacroRecord {
    char name[MacroNameSize];  // the key's name from KEYLIST
    char text[MacroTextSize];  // empty: the key is not defined
    uint16_t keyCode;          // scan code x 256 + character
};

extern MacroRecord MacroTable[MacroTableSize];
extern int MacroCount;

// First record bound to the key code, or null.
MacroRecord *FindMacroForKey(int key);
// First record with this key name, compared without regard to case, or null.
MacroRecord *FindMacroByName(const char *name);

// Filled by the macro file code. Empty members mean the operation is not available yet.
struct MacroSeamTable {
    std::function<void()> loadMacros;         // read MacroFile into the table at start-up
    std::function<int()> saveMacros;          // write the table to MacroFile; 0 on success
    std::function<int(int set)> applyKeySet;  // 0 Vantorel .. 4 Boyan; texts replaced, help file remade
};
extern MacroSeamTable MacroSeams;
