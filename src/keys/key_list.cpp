/*
 * Reads the KEYLIST data file into a KeyList, one entry per "name, space, hex code" line, and
 * counts the lines it cannot read, remembering the number of the first. Lines are gathered byte by
 * byte, capped at 256 bytes, and each one goes through ParseLine. KeyListProblem turns the counts
 * into a message, and KeyNameOfCode rereads the whole file on every call to look up one code.
 */
#include "keys/key_list.h"

#include <cctype>
#include <cstdio>

#include "config/file_names.h"
#include "keys/macro_table.h"

namespace {

// "NAME HEX": a name that fits a macro record and a code of one to four hex digits.
bool ParseLine(std::string line, KeyListEntry &entry)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t space = line.find(' ');
    // The first space must fall at index 1 to MacroNameSize - 1, so the name has at least one byte
    // and fewer than MacroNameSize.
    if (space == 0 || space == std::string::npos || space >= MacroNameSize)
        return false;
    // Everything after the first space is the code, so a second space or a trailing blank fails
    // the isxdigit test.
    const std::string hex = line.substr(space + 1);
    if (hex.empty() || hex.size() > 4)
        return false;
    unsigned code = 0;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    // A code of zero is refused, as in "F1 0000".
    if (code == 0)
        return false;
    entry.name = line.substr(0, space);
    entry.code = static_cast<uint16_t>(code);
    return true;
}

} // namespace

int ReadKeyList(KeyList &list)
{
    list = KeyList{};
    list.path = DataFilePath("KEYLIST");
    FILE *f = std::fopen(list.path.c_str(), "r");
    if (f == nullptr)
        return -1;
    std::string line;
    int number = 0;
    auto take = [&] {
        number++;
        KeyListEntry entry;
        if (ParseLine(line, entry)) {
            list.keys.push_back(entry);
        } else if (!line.empty() && line != "\r") {
            if (list.badLines++ == 0)
                list.firstBadLine = number;
        }
        line.clear();
    };
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            take();
        else if (line.size() < 256)
            line.push_back(static_cast<char>(c));
    }
    // A last line with no final newline is still taken.
    if (!line.empty())
        take();
    std::fclose(f);
    return 0;
}

std::string KeyListProblem(const KeyList &list)
{
    if (list.badLines == 0)
        return "";
    return list.path + ": line " + std::to_string(list.firstBadLine) +
           " is not a key name and a hexadecimal code; " + std::to_string(list.badLines) +
           (list.badLines == 1 ? " such line skipped" : " such lines skipped");
}

std::string KeyNameOfCode(int code)
{
    KeyList list;
    if (ReadKeyList(list) != 0)
        return "";
    for (const KeyListEntry &k : list.keys)
        if (k.code == static_cast<uint16_t>(code))
            return k.name;
    return "";
}
