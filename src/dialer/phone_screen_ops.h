// The phone-book screen's commands that change or use the whole book.
#pragma once
#include <cstdio>

// Erase: ask for each marked entry in use, then for each marked blank one, from the
// current entry round the book.
void EraseMarked();
// Removes every blank entry, closing the gaps.
void CompressBook();
// Swaps the two marked entries; nothing unless exactly two are marked.
void ExchangeMarked();
// Sends the entry's name, number and line settings to the remote side.
void SendEntryInfo(int index);
// Prints the list to a file or, for "PRN", to the print spooler.
void PrintBook();
// Saves, asks for another book and loads it: 0, or -1 when the user gave up loading (the
// screen then closes without saving).
int LoadOtherBook();
// Writes a native copy of a foreign book and loads it.
void ConvertToNative();
// Drops every change since the last save by loading the file again: 0, or -1 when no book
// could be loaded.
int UndoChanges();
// Opens the entry's script (or, with comment, its information file) in the editor, asking
// for a name when none is set.
void ViewEntryFile(int index, bool comment);

// Removes the entry at index: the rest and their marks move up, the last becomes new.
void RemoveEntry(int index);

// The whole listing; stopped early (the key eaten) when a key is pressed.
void WriteBookList(FILE *out);
