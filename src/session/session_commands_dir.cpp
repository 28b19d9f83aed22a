/*
 * Lists the working directory on the console for a "DIR" command typed after "DOS:". IsDirCommand
 * and HasPageSwitch test the command text, and ListWorkingDir then does the work. ListWorkingDir
 * splits the command into words and takes a wildcard from them. ReadEntries gathers the matching
 * entries and sorts them, and each output line goes through a counting lambda that pauses when
 * paging is on. Printable converts each name to code page 437 before it reaches the console.
 */
#include "session/session_commands_dir.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/term/cp437.h"
#include "screen/console.h"
#include "screen/ui_config.h"
#include "screen/windows.h"
#include "services/working_dir.h"

namespace {

// One listed entry. Size is added to the byte total only for non-directories, and the modification
// time is shown in local time.
struct DirEntry {
    std::string name;
    bool directory;
    long long size;
    std::time_t modified;
};

// Splits on blanks and tabs, and runs of separators give no empty words, so "DIR  /P" gives "DIR"
// and "/P".
std::vector<std::string> Words(const char *command)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = command; ; p++) {
        // The terminator is tested here too, so the last word is pushed before the loop stops.
        if (*p == '\0' || *p == ' ' || *p == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

std::string Upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A file name as the console can show it: UTF-8 to code page 437, controls as '?'.
std::string Printable(const std::string &name)
{
    std::string out;
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        char32_t u = c;
        size_t n = 1;
        // Lead bytes 0xC0 to 0xF7 start a 2-, 3- or 4-byte sequence, and the mask keeps the lead's
        // payload bits. For "é" (C3 A9), n is 2 and u starts at 0x03, then becomes (0x03<<6)|0x29
        // = 0xE9.
        if (c >= 0xC0 && c < 0xF8) {
            n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            u = c & (0x3F >> (n - 1));
            for (size_t k = 1; k < n; k++) {
                // A truncated or malformed sequence consumes only its lead byte, and decoding
                // resumes at the next byte.
                if (i + k >= name.size() || (name[i + k] & 0xC0) != 0x80) {
                    n = 1;
                    u = 0xFFFD;
                    break;
                }
                u = (u << 6) | (name[i + k] & 0x3F);
            }
        } else if (c >= 0x80) {
            u = 0xFFFD;
        }
        // Controls and DEL are never passed through, and any result that is not positive prints as
        // '?'.
        int shown = u < 32 || u == 127 ? -1 : u < 128 ? static_cast<int>(u) : UnicodeToCp437(u);
        out += shown > 0 ? static_cast<char>(shown) : '?';
        i += n;
    }
    return out;
}

std::vector<DirEntry> ReadEntries(const std::string &dir, const std::string &pattern)
{
    std::vector<DirEntry> entries;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return entries;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // An empty pattern lists everything, and FNM_CASEFOLD makes "*.txt" match "A.TXT".
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        struct stat st {};
        // stat follows symlinks, and when that fails (a dangling link), lstat describes the link
        // itself. Entries that neither call can describe are left out.
        if (stat((dir + "/" + name).c_str(), &st) != 0 && lstat((dir + "/" + name).c_str(), &st) != 0)
            continue;
        entries.push_back({name, S_ISDIR(st.st_mode), static_cast<long long>(st.st_size), st.st_mtime});
    }
    closedir(d);
    // readdir gives no order, so names are sorted bytewise, which puts upper case before lower
    // case.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return entries;
}

}  // namespace

bool IsDirCommand(const char *command)
{
    while (*command == ' ')
        command++;
    // Only blanks are skipped. command[3] is read only once the first three characters are "DIR",
    // so it is at most the terminator.
    const std::string word = Upper(std::string(command).substr(0, 3));
    return word == "DIR" && (command[3] == '\0' || command[3] == ' ' || command[3] == '/');
}

bool HasPageSwitch(const char *command)
{
    const std::string upper = Upper(command);
    // Any "/P" counts when followed by the end, a blank or another switch, while "/PX" does not.
    // upper[at + 2] may be size(), which yields '\0'.
    for (size_t at = upper.find("/P"); at != std::string::npos; at = upper.find("/P", at + 1)) {
        const char after = upper[at + 2];
        if (after == '\0' || after == ' ' || after == '/')
            return true;
    }
    return false;
}

void ListWorkingDir(bool paged, const char *command)
{
    std::string pattern;
    const std::vector<std::string> words = Words(command ? command : "");
    // Words after the first that do not start with '/' are patterns, and the last one wins: "DIR
    // *.C *.H /P" uses "*.H".
    for (size_t i = 1; i < words.size(); i++)
        if (words[i][0] != '/')
            pattern = words[i];

    // An empty WorkingDir lists the current directory.
    const std::string dir = WorkingDir[0] ? WorkingDir : ".";
    const std::vector<DirEntry> entries = ReadEntries(dir, pattern);

    const bool savedScroll = ScrollOnWrite;
    ScrollOnWrite = true;
    // Lines start from the cursor row, so text already on screen counts toward the page. With 25
    // rows, pageRows is 24 and the prompt appears once 23 lines are out.
    const int pageRows = std::max(2, ConsoleRows() - 1);
    int lines = WhereY() - 1;
    auto line = [&](const std::string &text) {
        if (paged && lines >= pageRows - 1) {
            ConsolePuts("Press any key to continue . . .");
            WaitKeyCode();
            // The carriage return and ClearLine erase the prompt, so the next line reuses its row.
            ConsolePuts("\r");
            ClearLine();
            lines = 0;
        }
        ConsolePuts(text.c_str());
        ConsolePuts("\n\r");
        lines++;
    };

    line(" Directory of " + Printable(dir));
    line("");
    long long bytes = 0;
    int files = 0, dirs = 0;
    for (const DirEntry &e : entries) {
        char when[32] = "";
        std::tm local {};
        localtime_r(&e.modified, &local);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
        char text[128];
        // Names are padded or cut to 40 columns, and sizes are right-aligned in 14.
        std::snprintf(text, sizeof text, "%-40.40s %14s  %s", Printable(e.name).c_str(),
                      e.directory ? "<DIR>" : FormatThousands(e.size), when);
        line(text);
        if (e.directory) {
            dirs++;
        } else {
            files++;
            bytes += e.size;
        }
    }
    char total[96];
    std::snprintf(total, sizeof total, "%8d file(s) %14s bytes", files, FormatThousands(bytes));
    line(total);
    std::snprintf(total, sizeof total, "%8d dir(s)", dirs);
    line(total);
    // The caller's scrolling setting comes back only after the totals are written.
    ScrollOnWrite = savedScroll;
}
