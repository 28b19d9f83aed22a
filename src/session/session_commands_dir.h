// "DOS:DIR": the working directory listed on the console, page by page with "/P".
#pragma once

// "DIR", alone or followed by a blank or a switch (any case).
bool IsDirCommand(const char *command);
// The "/P" switch among the words of the command.
bool HasPageSwitch(const char *command);
// Lists WorkingDir (entries matching a wildcard word of the command, when one is given) from
// the cursor on; with paging, waits for a key whenever the screen is full.
void ListWorkingDir(bool paged, const char *command = "");
