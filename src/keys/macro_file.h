// The macro file (MacroFile, "VR.MAC"): the table's 103-byte records back to back.
#pragma once
#include <string>

enum MacroLoad : int {
    MACROS_LOADED = 0,     // the file's records are in the table
    MACROS_MADE = 1,       // the file was missing and has been made from the chosen key set
    MACROS_DEFAULTS = 2,   // the file is unusable (MacroProblem says why): the table holds
                           // FirstStartKeySet until the user saves; the file is left alone
    MACROS_FATAL = -1,     // neither file nor KEYLIST could be used (MacroProblem says why)
};

// Loads MacroFile into the table, making the file (and the help file) first when missing:
// from the key set chooseSet returns, FirstStartKeySet when there is none to ask.
MacroLoad LoadMacros(int (*chooseSet)() = nullptr);

// Why the last load, save or make did not go as planned; "" when it did.
const std::string &MacroProblem();

// Writes the table to MacroFile. 0, or -1 with MacroProblem() set.
int SaveMacros();

// The save at program exit: skipped while the table holds defaults standing in for an
// unusable file, so that the user's file is not replaced unasked.
int SaveMacrosAtExit();

// Makes MacroFile from KEYLIST and key set `set`, then loads it and makes the help file.
MacroLoad MakeMacroFile(int set);

// Every record's text becomes the text of key set `set` for its key; the help file is made
// again. The macro file is written at the next save.
void ApplyKeySet(int set);

// Fills the table from KEYLIST and key set `set` without touching any file. 0, or -1 when
// KEYLIST cannot be read.
int FillFromKeySet(int set);
