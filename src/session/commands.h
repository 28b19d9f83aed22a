// The command dispatcher: commands are named by words ("DIALER", "HANG-UP", "ECHO ON") and
// carried out by RunCommand, whether they come from the command menu, a macro or a script.
#pragma once
#include <string>

enum : int { CommandMenuCount = 34 };

// One item of the command menu: its label, the command word it runs, its grid position
// (window column and row) and, for the toggles, the setting it shows.
struct CommandMenuItem {
    const char *label;
    const char *word;
    int column, row;
    bool (*shows)();  // null for items that are not toggles
};

extern const CommandMenuItem CommandTable[CommandMenuCount];

// The password of the entry the dialer last connected to ("PASSWORD" sends it).
extern char SessionPassword[25];
// Name of the key bound to "DOORWAY", for the status line's doorway notice.
extern char DoorwayKeyName[21];
// The argument string last typed at the "Script parameter" prompt.
extern char LastScriptArguments[81];

// Carries out the command word (compared in upper case). Unknown words do nothing.
void RunCommand(const char *word);
