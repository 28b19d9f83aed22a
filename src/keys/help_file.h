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

// The key name of the first line whose command, upper-cased, equals command;
// "<Undefined!>" when there is none or the help file cannot be opened.
std::string KeyForCommand(const char *command);

// The same in a buffer of the calling thread, valid until its next call.
const char *KeyNameForCommand(const char *command);

// Writes COMMAND=KEYNAME for every macro whose text holds "{" and "}"; 0, or -1 when the
// file cannot be written.
int MakeHelpFile();
