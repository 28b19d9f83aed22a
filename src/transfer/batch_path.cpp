/*
 * Turns the text of the Send Batch path field into a path and completes it. ResolveTypedPath cuts
 * the text at its last "//" or "/~" and expands a leading "~"; CompletePath splits that result at
 * its last '/', asks for names in that folder starting with the rest, and extends the text by
 * their common prefix.
 */
#include "transfer/batch_path.h"

#include <cstdlib>

#include "platform/file_search.h"
#include "services/working_dir.h"

namespace {

std::string HomeDirectory()
{
    const char *home = std::getenv("HOME");
    return home && *home ? home : "/";
}

}  // namespace

std::string ResolveTypedPath(const std::string &typed)
{
    std::string text = typed;
    // Scanning from the end makes the last "//" or "/~" win: "/a//b//c" is cut at index 6 and
    // becomes "/c".
    for (size_t i = text.size(); i-- > 1;) {
        if (text[i - 1] == '/' && (text[i] == '/' || text[i] == '~')) {
            text.erase(0, i);
            break;
        }
    }
    if (text == "~" || text.compare(0, 2, "~/") == 0) {
        std::string home = HomeDirectory();
        if (home.size() > 1 && home.back() == '/')
            home.pop_back();
        // "~/x" becomes home + "/x" and "~" alone home + "/"; with HOME unset, empty or "/", "~/x"
        // gives "/x".
        text = (home == "/" ? "" : home) + "/" + text.substr(text.size() > 1 ? 2 : 1);
    }
    return text;
}

PathCompletion CompletePath(const std::string &typed)
{
    PathCompletion result;
    result.text = ResolveTypedPath(typed);
    const size_t slash = result.text.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : result.text.substr(0, slash + 1);
    const std::string partial = result.text.substr(dir.size());
    result.choices = NamesStartingWith(MakeFullPath(dir), partial);
    if (result.choices.empty())
        return result;
    // Shrinks to the prefix all matches share; the text changes only when that is longer than the
    // typed part, a single match giving its whole name.
    std::string common = result.choices.front();
    for (const std::string &name : result.choices) {
        size_t n = 0;
        while (n < common.size() && n < name.size() && common[n] == name[n])
            ++n;
        common.resize(n);
    }
    if (common.size() > partial.size())
        result.text = dir + common;
    return result;
}
