// The input and output translate tables: 256 entries of 16 bits each. Input entry b gives
// (in its low byte) the character a received byte b stands for; output entry c gives the byte
// sent for key character c, 0 meaning nothing is sent. Both start as the identity. They are
// kept in XlateFile ("VR.XLT"): the input table, then the output table, little-endian.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

enum : int { TranslateTableSize = 256, TRANSLATE_INPUT = 0, TRANSLATE_OUTPUT = 1 };
enum : size_t { XLT_INPUT = 0, XLT_OUTPUT = 512, XLT_SIZE = 1024 };

using TranslateTable = std::array<uint16_t, TranslateTableSize>;
extern TranslateTable InputTranslateTable;
extern TranslateTable OutputTranslateTable;

int TranslateInput(int c);   // low byte of the input entry for c
int OutputTranslate(int c);  // output entry for key character c: 0 = send nothing, else send its low byte

// Reads one table from XlateFile, writing the default file first when there is none. A file
// that cannot be used leaves the table as the identity (TranslateProblem says why) and is not
// replaced until a table is saved. Loading the output table brings the backspace-is-DEL
// setting in line with output entry 8.
void LoadTranslateTable(int which);

// Writes one table into XlateFile, the other half of the file kept (or, when the file is
// missing or unusable, written from memory). 0, or -1 with TranslateProblem set.
int SaveTranslateTable(int which);

// Why the last load or save did not use the file; "" when it did.
const std::string &TranslateProblem();

void EncodeTranslateFile(const TranslateTable &input, const TranslateTable &output, uint8_t *out);
void DecodeTranslateTable(TranslateTable &table, const uint8_t *half);
