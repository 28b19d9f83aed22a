// The macro help file: one line "COMMAND=KEYNAME" per macro whose text runs a command, so that
// menus and hints can name the key bound to a command. Its name is MacroFile with the
// extension ".MHF".
#pragma once
#include <cstdio>
#include <functional>
#include <string>

std::string HelpFileName();

// Calls pair(command, keyName) for each line of an open help file; lines without "=" are
// skipped. Returns 0, or -1 when the stream reports a read error.
int ReadHelpPairs(FILE *f, const std::function<void(const std::string &, const std::string &)> &pair);

// Calls pair(command, keyName) for each line of the help file, or for each macro running a
// command while the help file is not used. 0, 1 when there is no help file, -1 on a read error.
int ForEachHelpPair(const std::function<void(const std::string &, const std::string &)> &pair);

// The key name of the first line whose command, upper-cased, equals command;
// "<Undefined!>" when there is none or the help file cannot be opened.
std::string KeyForCommand(const char *command);

// The same in a buffer of the calling thread, valid until its next call.
const char *KeyNameForCommand(const char *command);

// Writes COMMAND=KEYNAME for every macro whose text holds "{" and "}"; 0, or -1 when the
// file cannot be written. A help file written is used again.
int MakeHelpFile();

// Whether the help file holds exactly the lines the macro table makes.
bool HelpFileMatchesMacros();

// Leaves the help file alone (another version's, or not writable): key names come from the
// macro table until MakeHelpFile succeeds.
void KeepHelpInMemory();
