#include "keys/help_file.h"

#include <cctype>
#include <cstring>

#include "config/config_record.h"
#include "config/file_names.h"
#include "keys/macro_table.h"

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

std::string KeyForCommand(const char *command)
{
    std::string found = "<Undefined!>";
    FILE *f = std::fopen(ResolveNoCase(HelpFileName()).c_str(), "r");
    if (f == nullptr)
        return found;
    const std::string wanted = Upper(command ? command : "");
    bool have = false;
    ReadHelpPairs(f, [&](const std::string &cmd, const std::string &key) {
        if (!have && Upper(cmd) == wanted) {
            found = key;
            have = true;
        }
    });
    std::fclose(f);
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
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++) {
        const MacroRecord &m = MacroTable[i];
        const std::string text(m.text, strnlen(m.text, sizeof m.text));
        const size_t open = text.find('{');
        const size_t close = text.find('}');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // COMMAND is the text between the first "{" and the first "}".
        const std::string command = close > open ? text.substr(open + 1, close - open - 1) : std::string();
        std::fprintf(f, "%s=%.*s\n", command.c_str(), static_cast<int>(strnlen(m.name, sizeof m.name)), m.name);
    }
    const bool bad = std::ferror(f) != 0;
    return (std::fclose(f) != 0 || bad) ? -1 : 0;
}
