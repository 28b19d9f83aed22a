// The input and output translate tables: 256 entries of 16 bits each. Input entry b gives
// (in its low byte) the character a received byte b stands for; output entry c gives the byte
// sent for key character c, 0 meaning nothing is sent. Both start as the identity. The file
// and the editor come with the translate-table code, through TranslateSeams.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

enum : int { TranslateTableSize = 256, TRANSLATE_INPUT = 0, TRANSLATE_OUTPUT = 1 };

using TranslateTable = std::array<uint16_t, TranslateTableSize>;
extern TranslateTable InputTranslateTable;
extern TranslateTable OutputTranslateTable;

int TranslateInput(int c);   // low byte of the input entry for c
int OutputTranslate(int c);  // output entry for key character c: 0 = send nothing, else send its low byte

// Filled by the translate-table code. Empty members do nothing: the tables stay as they are.
struct TranslateSeamTable {
    std::function<void(int which)> load;  // TRANSLATE_INPUT or TRANSLATE_OUTPUT from XlateFile
    std::function<void(int which)> save;
};
extern TranslateSeamTable TranslateSeams;

void LoadTranslateTable(int which);
void SaveTranslateTable(int which);
