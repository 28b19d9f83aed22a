#include "keys/help_file.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "config/file_names.h"
#include "keys/macro_table.h"

namespace {

using HelpPairs = std::vector<std::pair<std::string, std::string>>;

// Set while the help file on disk is not to be trusted: names come from the macro table.
bool HelpInMemory = false;

// Whether a "COMMAND=KEYNAME" line gives the pair back: a command that is not empty and has no
// "=", and no line break or other control character on either side (a damaged macro file can
// hold them; such a pair names no command anyone asks for).
bool FitsOnALine(const std::string &command, const std::string &key)
{
    auto plain = [](const std::string &s) {
        for (unsigned char ch : s)
            if (ch < 0x20 || ch == 0x7F)
                return false;
        return true;
    };
    return !command.empty() && command.find('=') == std::string::npos && plain(command) && plain(key);
}

// COMMAND=KEYNAME for every macro whose text holds "{" and "}", in table order, as far as the
// help file can carry them.
HelpPairs PairsOfMacros()
{
    HelpPairs pairs;
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++) {
        const MacroRecord &m = MacroTable[i];
        const std::string text(m.text, strnlen(m.text, sizeof m.text));
        const size_t open = text.find('{');
        const size_t close = text.find('}');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // COMMAND is the text between the first "{" and the first "}".
        std::string command = close > open ? text.substr(open + 1, close - open - 1) : std::string();
        std::string key(m.name, strnlen(m.name, sizeof m.name));
        if (FitsOnALine(command, key))
            pairs.emplace_back(std::move(command), std::move(key));
    }
    return pairs;
}

} // namespace

std::string HelpFileName()
{
    std::string name(Config.MacroFile, strnlen(Config.MacroFile, sizeof Config.MacroFile));
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + ".MHF";
}

int ReadHelpPairs(FILE *f, const std::function<void(const std::string &, const std::string &)> &pair)
{
    std::string line;
    int c;
    auto flush = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            pair(line.substr(0, eq), line.substr(eq + 1));
        line.clear();
    };
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            flush();
        else if (line.size() < 1024)
            line.push_back(static_cast<char>(c));
    }
    flush();
    return std::ferror(f) ? -1 : 0;
}

static std::string Upper(std::string s)
{
    for (char &ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

int ForEachHelpPair(const std::function<void(const std::string &, const std::string &)> &pair)
{
    if (HelpInMemory) {
        for (const auto &[command, key] : PairsOfMacros())
            pair(command, key);
        return 0;
    }
    FILE *f = std::fopen(ResolveNoCase(HelpFileName()).c_str(), "r");
    if (f == nullptr)
        return 1;
    const int status = ReadHelpPairs(f, pair);
    std::fclose(f);
    return status;
}

std::string KeyForCommand(const char *command)
{
    std::string found = "<Undefined!>";
    const std::string wanted = Upper(command ? command : "");
    bool have = false;
    ForEachHelpPair([&](const std::string &cmd, const std::string &key) {
        if (!have && Upper(cmd) == wanted) {
            found = key;
            have = true;
        }
    });
    return found;
}

const char *KeyNameForCommand(const char *command)
{
    thread_local std::string name;
    name = KeyForCommand(command);
    return name.c_str();
}

int MakeHelpFile()
{
    FILE *f = std::fopen(ResolveNoCase(HelpFileName()).c_str(), "w");
    if (f == nullptr)
        return -1;
    for (const auto &[command, key] : PairsOfMacros())
        std::fprintf(f, "%s=%s\n", command.c_str(), key.c_str());
    const bool bad = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || bad)
        return -1;
    HelpInMemory = false;
    return 0;
}

bool HelpFileMatchesMacros()
{
    FILE *f = std::fopen(ResolveNoCase(HelpFileName()).c_str(), "r");
    if (f == nullptr)
        return false;
    HelpPairs onDisk;
    const int status = ReadHelpPairs(f, [&](const std::string &command, const std::string &key) {
        onDisk.emplace_back(command, key);
    });
    std::fclose(f);
    return status == 0 && onDisk == PairsOfMacros();
}

void KeepHelpInMemory()
{
    HelpInMemory = true;
}
