/*
 * Turns a typed list of entry numbers, ranges and name fragments into items and sets the book's
 * marks from them, taken either from a given string or from a line typed into a window.
 * ParseMarkList only splits and validates. ApplyMarkList walks the items in order and writes
 * BookMark directly, so marks add to the ones already set and are never cleared here. Mark 1 means
 * marked; mark 2 means marked but the named script file cannot be found by stat, the same choice
 * NewMarkFor makes for a single entry.
 */
#include "dialer/mark_list.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "dialer/dialer_draw.h"
#include "dialer/phone_screen_texts.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at p as a number, saturating well above any entry number.
int ReadNumber(const char *&p)
{
    // Once n reaches 100000, further digits are consumed but not added, so n stays at most 999999.
    // For example, "1234567" reads as 123456, which the range check in ParseMarkList then rejects.
    long n = 0;
    while (IsDigit(*p)) {
        if (n < 100000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(n);
}

std::string Upper(const char *s, size_t n)
{
    std::string u(s, n);
    for (char &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// An empty script name counts as present; otherwise any stat failure counts as missing, not only a
// file that does not exist.
bool ScriptMissing(const PhoneEntry &e)
{
    if (e.ScriptFile[0] == '\0')
        return false;
    struct stat st;
    return stat(e.ScriptFile, &st) != 0;
}

}  // namespace

std::vector<MarkItem> ParseMarkList(const char *text)
{
    std::vector<MarkItem> items;
    const char *p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (IsLetter(*p)) {
            // Only blanks before the item are skipped, so trailing blanks stay in the text: "Smith
            // , 12" gives the text "SMITH ".
            const char *end = std::strchr(p, ',');
            size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            items.push_back({true, Upper(p, n), 0, 0});
            p += n;
        } else if (IsDigit(*p)) {
            int from = ReadNumber(p);
            int to = from;
            // "1..5" gives 1 to 5. "3." reads no second number, so to is 0 and the item is dropped
            // as backwards.
            if (*p == '.') {
                while (*p == '.')
                    ++p;
                to = ReadNumber(p);
            }
            if (from >= 1 && from <= to && to <= PhoneEntryCount)
                items.push_back({false, "", from, to});
        }
        // Skips whatever follows a number up to the comma ("12abc" counts as 12), as well as whole
        // items that start with neither a letter nor a digit.
        while (*p && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
    return items;
}

int NewMarkFor(int index)
{
    return ScriptMissing(BookEntry(index)) ? 2 : 1;
}

void ApplyMarkList(const char *text)
{
    for (const MarkItem &item : ParseMarkList(text)) {
        if (item.isText) {
            for (int i = 0; i < PhoneEntryCount; ++i) {
                // strnlen keeps the copy inside the Name array even when it holds no terminator;
                // both sides are upper-cased, so the substring test ignores case.
                std::string name = Upper(BookEntry(i).Name, strnlen(BookEntry(i).Name, sizeof BookEntry(i).Name));
                if (name.find(item.text) != std::string::npos)
                    BookMark(i) = 1;
            }
            // This pass covers every entry that is marked at this point, including ones marked by
            // earlier number items or before the call.
            for (int i = 0; i < PhoneEntryCount; ++i)
                if (BookMark(i) != 0 && ScriptMissing(BookEntry(i)))
                    BookMark(i) = 2;
        } else {
            // Items are 1-based and were range-checked when parsed, so n - 1 always lands within
            // the table.
            for (int n = item.from; n <= item.to; ++n)
                BookMark(n - 1) = 1;
        }
    }
}

void MultipleMark(const char *text)
{
    if (text) {
        ApplyMarkList(text);
        return;
    }
    DialerStatus(StatusMultipleMark);
    OpenWindow(5, 15, 76, 20, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "Multiple Mark", 1);
    ConsolePuts("\n\r Enter numbers or text to mark separated by a comma\n\r");
    // 66 bytes leave room for the terminator after the 65 characters EditLine may accept.
    char list[66] = "";
    // The line ends on Enter (scan 0x1C, character 13) or Esc (scan 0x01, character 27).
    static const int exitScans[] = {0x1C, 0x01, KeyListEnd};
    static const int exitChars[] = {13, 27, KeyListEnd};
    static const int refused[] = {KeyListEnd};
    ConsolePutChar(' ');
    int key = EditLine(list, 65, 65, refused, exitScans, exitChars, 0);
    CloseWindow();
    // The typed list is applied only for this result; any other way of leaving the editor discards
    // it.
    if (key == 13028)
        ApplyMarkList(list);
}
