// "KEYLIST", the file that comes with the program naming every programmable key: one line
// per key, its name (one word) and its 16-bit key code in hexadecimal.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KeyListEntry {
    std::string name;
    uint16_t code;
};

struct KeyList {
    std::vector<KeyListEntry> keys;   // in file order
    int badLines = 0;                 // lines that are not "NAME HEX"; skipped
    int firstBadLine = 0;             // its line number, 1 for the first line
    std::string path;
};

// Reads KEYLIST where data files are found. 0, or -1 when it cannot be opened.
int ReadKeyList(KeyList &list);

// "KEYLIST: line 7 is not a key name and a hexadecimal code; 2 such lines skipped", or "".
std::string KeyListProblem(const KeyList &list);

// The name KEYLIST gives the key code, or "" when it names none (or cannot be read).
std::string KeyNameOfCode(int code);
