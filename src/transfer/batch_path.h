// The path field of the Send Batch dialog, with the habits of a Linux path field: a name
// typed after the offered folder that starts with '/' or '~' stands on its own, and Tab
// completes a file or folder name.
#pragma once
#include <string>
#include <vector>

// What the field's text names: after the last "//" or "/~" only the part from the second
// character on counts ("/home/u//etc/hosts" is "/etc/hosts"), and a leading "~" or "~/" is
// the home directory.
std::string ResolveTypedPath(const std::string &typed);

struct PathCompletion {
    std::string text;                    // the field's text after Tab
    std::vector<std::string> choices;    // every name that matched; folders end in '/'
};

// Tab on the field: a single match is completed (a folder with its '/'), several are completed
// as far as they agree. Relative names are looked up in the working directory.
PathCompletion CompletePath(const std::string &typed);
