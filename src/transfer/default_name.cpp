/*
 * Guesses a default file name from the screen. RefreshDefaultName copies the first 80 columns of
 * every row, DefaultNameFromRows tries the rows from the bottom up and keeps the first match, and
 * DefaultFileName returns the stored result. The mutex guards only the stored name.
 */
#include <cctype>
#include <mutex>

#include "screen/console.h"
#include "screen/ui_config.h"
#include "transfer/xfer_frontend.h"

namespace {

std::mutex NameLock;
std::string Default;

bool Blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A name with a dot and exactly three characters after it, followed by white space; at most
// eight characters before the dot.
std::string ScanRow(const std::string &row)
{
    std::string candidate;
    const size_t n = row.size();
    for (size_t x = 0; x < n; ++x) {
        const char c = row[x];
        if (Blank(c)) {
            candidate.clear();
            continue;
        }
        candidate += c;
        // A dot needs at least one character before it; then up to three following non-blank,
        // non-dot characters are pulled in at once. In "get FOO.ZIP now" this returns "FOO.ZIP";
        // in "A.ZIPX " the fourth character is not blank, so the scan carries on.
        if (c == '.' && candidate.size() > 1) {
            int added = 0;
            while (added < 3 && x + 1 < n && !Blank(row[x + 1]) && row[x + 1] != '.') {
                candidate += row[++x];
                ++added;
            }
            // An extension that ends the row is not followed by white space.
            if (added == 3 && x + 1 < n && Blank(row[x + 1]))
                return candidate;
        }
        // Nine or more characters is too long, and clearing starts a new candidate inside the same
        // word: "ABCDEFGHIJ.TXT " yields "J.TXT".
        if (candidate.size() >= 9)
            candidate.clear();
    }
    return "";
}

}  // namespace

std::string DefaultNameFromRows(const std::vector<std::string> &rows)
{
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The bottom row is tried first, so the name lowest on the screen wins.
        std::string found = ScanRow(row->substr(0, 80));
        if (!found.empty())
            return found;
    }
    return "";
}

void RefreshDefaultName()
{
    std::vector<std::string> rows;
    uint8_t cells[160];
    // A positive Config.ScreenRows is used; otherwise the console is asked.
    const int last = Config.ScreenRows > 0 ? Config.ScreenRows : ConsoleRows();
    for (int y = 1; y <= last; ++y) {
        SaveRect(1, y, 80, y, cells);
        std::string row(80, ' ');
        for (int x = 0; x < 80; ++x)
            row[x] = static_cast<char>(cells[2 * x]);
        rows.push_back(row);
    }
    // The scan runs before the lock is taken, so DefaultFileName waits only for the assignment.
    std::string found = DefaultNameFromRows(rows);
    std::lock_guard<std::mutex> lock(NameLock);
    Default = found;
}

std::string DefaultFileName()
{
    std::lock_guard<std::mutex> lock(NameLock);
    return Default;
}
