// Session commands beside the data flow: the usage log, the screen dump, the editor and the
// shell ("DOS", "DOS:DIR /P").
#pragma once
#include <cstdio>
#include <string>

// "LOG" asks for the file (ask set); start-up with LogEnabled passes false.
void StartLog(bool ask);
// Writes "Log off", closes the log and sets LogEnabled to newEnabled (shutdown passes 1).
void StopLog(int newEnabled);

// Dumps the screen's text to a file: name given, or asked for when null or empty.
void DumpScreen(const char *name);
// Writes the screen's rows as text: trailing blanks dropped, a line end after every row
// shorter than 80 characters.
void WriteScreenText(FILE *out);

// Opens a file in the configured editor: name given, or asked for when null or empty.
void EditFile(const char *name);
// The editor command line for a file, the file name quoted for the shell.
std::string EditorCommandLine(const char *fileName);

// The "DOS" command word as typed: "DOS" alone starts the shell; "DOS" with a separator and a
// command runs it and waits for a key; "DOS:DIR /P" lists WorkingDir page by page.
void RunDosCommand(const char *word);
