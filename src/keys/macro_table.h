// The macro table: the programmable keys, each bound to a text that is sent when the key is
// pressed (words in braces run commands). The file is keys/macro_file.h.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int { MacroTableSize = 150, MacroNameSize = 20, MacroTextSize = 81 };

// A record of the macro file: the fields back to back, the key code little-endian.
enum : size_t { MR_NAME = 0, MR_TEXT = 20, MR_KEY_CODE = 101, MR_SIZE = 103 };
static_assert(MR_TEXT == MR_NAME + size_t{MacroNameSize} &&
              MR_KEY_CODE == MR_TEXT + size_t{MacroTextSize} && MR_SIZE == MR_KEY_CODE + 2);

struct MacroRecord {
    char name[MacroNameSize];  // the key's name from KEYLIST
    char text[MacroTextSize];  // empty: the key is not defined
    uint16_t keyCode;          // scan code x 256 + character
};

// The in-memory record has padding the file record has not: go through these.
void EncodeMacroRecord(const MacroRecord &m, uint8_t *out);
void DecodeMacroRecord(MacroRecord &m, const uint8_t *in);

extern MacroRecord MacroTable[MacroTableSize];
extern int MacroCount;

// No macros and translate tables that change nothing: as at start, before the files are read.
void ResetKeysState();

// First record bound to the key code, or null.
MacroRecord *FindMacroForKey(int key);
// First record with this key name, compared without regard to case, or null.
MacroRecord *FindMacroByName(const char *name);
