// The protocol table's rows: the built-in protocols, the external programs found on the disk,
// the user's "*.EXT" definition files, and the expansion of an external row's command.
#pragma once
#include <string>

#include "config/config_record.h"

// Fills Config.ProtocolTable with the built-in rows and a row for each external program found;
// a row whose name is already in the table is left as it is.
void RegisterProtocols();

// The path of a protocol program: the name as given, ./protocol/, /protocol/, then PATH.
// Empty when none is found.
std::string FindProtocolProgram(const char *name);

// A row whose commands are built-in markers ("@XMODEM CRC" and the like).
bool IsBuiltInRow(const ProtocolEntry &row);

// The hot key row `index` has in the menus: its own, or 0 for a row that is not built in whose
// letter a built-in row already has (an older table can hold such a row).
char MenuHotKey(int index);

// Index of the first row with an empty name; the last row when the table is full.
int FirstFreeRow();
bool ProtocolExists(const char *name);

// The longest command an expansion may give.
constexpr size_t ExpandedCommandMax = 255;

// How %2 reads the file text: one name (a receive's path), a send list whose names are
// separated by blanks (a name with blanks in double quotes), or as it is for the built-in
// ASCII and message transfers, which no shell reads.
enum FileTextKind { FILE_TEXT_NAME, FILE_TEXT_LIST, FILE_TEXT_RAW };

// Replaces %0 (port), %1 (speed, pausing a second each), %2 (the file text, each name quoted
// for the shell) and %3 (lineHandle, or the open port's descriptor when it is -2; nothing when
// there is none) in the template, scanning inserted text again. 0 with the command in `out`; -1 when it would be longer than ExpandedCommandMax
// (nothing is cut: a cut command could name another file).
int ExpandCommand(const char *commandTemplate, const char *fileText, std::string &out,
                  FileTextKind kind = FILE_TEXT_NAME, int lineHandle = -2);

// True when the template hands the program the line's descriptor (%3).
bool UsesLineHandle(const char *commandTemplate);

// The pause a %1 makes; tests count instead of waiting.
extern void (*ExpandPause)(int ms);
