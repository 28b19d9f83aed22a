/*
 * Builds and queries a flat, depth-first list of the folders below one root directory, held in
 * DirectoryTree. ScanTree fills it once by recursing through ScanLevel with open directory
 * descriptors, then records its size in TreeCache, so later calls reuse the list until TreeCache
 * is set back to 0. The listing stops at TreeMaxEntries, except that the chain of folders from the
 * root down to the keep path is always added, so the working directory can still be found.
 * EntryPath, ParentEntry and FindEntry rebuild paths from depths alone by walking back to
 * shallower entries, and TreePrefix draws the connecting lines from the same depths.
 */
#include "files/directory_tree.h"

#include <algorithm>
#include <cctype>

#include "platform/directory_ops.h"

std::vector<TreeEntry> DirectoryTree;
int TreeCache = 0;

namespace {

// These are the single characters TreePrefix draws: Bar for an ancestor level that still has
// entries further down, Branch for an entry with a later sibling, and LastBranch for the last
// entry of its level.
enum : char { Bar = '\xB3', Branch = '\xC3', LastBranch = '\xC0' };

// Name order, case aside; hidden folders after the others.
bool ShownBefore(const std::string &a, const std::string &b)
{
    // Being hidden decides first: when exactly one name is hidden, the other one sorts first, so
    // "src" comes before ".git".
    const bool hiddenA = a[0] == '.', hiddenB = b[0] == '.';
    if (hiddenA != hiddenB)
        return hiddenB;
    const auto fold = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return fold(x) < fold(y); });
    const bool more = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                   [&](char x, char y) { return fold(x) < fold(y); });
    // When the names are equal apart from case, less and more are both false and plain byte order
    // breaks the tie: "Docs" comes before "docs" because 'D' < 'd'. This keeps the order strict
    // for std::sort.
    return less != more ? less : a < b;
}

// Lists the folders below fd in order. `keep` holds the names from here down to the folder
// that must be in the tree whatever the cut (its first name belongs to this level); it is
// listed even where the plain listing leaves it out (another filesystem mounted on the way).
void ScanLevel(int fd, int depth, const std::vector<std::string> &keep, size_t keepAt)
{
    std::vector<std::string> names = PlainSubdirectories(fd);
    const std::string *kept = keepAt < keep.size() ? &keep[keepAt] : nullptr;
    // The kept name is added only when the plain listing lacks it and it is still a subdirectory
    // here; the find check stops it from being listed twice.
    if (kept && std::find(names.begin(), names.end(), *kept) == names.end() &&
        IsSubdirectoryAt(fd, kept->c_str()))
        names.push_back(*kept);
    std::sort(names.begin(), names.end(), ShownBefore);
    for (const std::string &name : names) {
        const bool onPath = kept && name == *kept;
        // Past the cap, only the entry on the kept path is still added. Recursion goes on into it,
        // so the deeper kept names get in as well, while their siblings are dropped.
        if (!onPath && static_cast<int>(DirectoryTree.size()) >= TreeMaxEntries)
            continue;
        DirectoryTree.push_back({name, depth});
        // A folder that cannot be opened stays in the tree as a leaf.
        const int child = OpenDirectoryAt(fd, name.c_str());
        if (child < 0)
            continue;
        // Off the kept path, keepAt becomes keep.size(), so no deeper level sees a kept name.
        ScanLevel(child, depth + 1, keep, onPath ? keepAt + 1 : keep.size());
        CloseDirectory(child);
    }
}

// The names from root down to path; empty when path is not below root.
std::vector<std::string> NamesBelow(const std::string &root, const std::string &path)
{
    std::string base = root;
    // Trailing slashes are dropped, so "/home/u/" matches like "/home/u", but a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::vector<std::string> names;
    size_t at;
    if (base == "/")
        at = 1;
    else if (path.compare(0, base.size(), base) == 0 && path.size() > base.size() && path[base.size()] == '/')
        at = base.size() + 1;
    else
        return names;
    // For example, root "/home/u" and path "/home/u/a//b/" give at = 8 and names {"a", "b"}; the
    // empty pieces from a doubled or final slash are skipped.
    while (at < path.size()) {
        const size_t slash = path.find('/', at);
        const std::string name = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!name.empty())
            names.push_back(name);
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return names;
}

// Whether an entry of depth `level` follows `index` before any entry shallower than it.
bool LevelContinues(int index, int level)
{
    // This scans forward: deeper entries are passed over, an equal depth means the level goes on,
    // and a shallower entry ends it.
    for (size_t i = static_cast<size_t>(index) + 1; i < DirectoryTree.size(); i++) {
        if (DirectoryTree[i].depth < level)
            return false;
        if (DirectoryTree[i].depth == level)
            return true;
    }
    return false;
}

}  // namespace

void ScanTree(const std::string &root, const std::string &keep)
{
    // A cached tree is kept as it is, even when root or keep differ from the last build.
    if (TreeCache != 0)
        return;
    DirectoryTree.clear();
    // Entry 0 holds the whole root string rather than a single name, and EntryPath builds every
    // path on top of it.
    DirectoryTree.push_back({root, 0});
    const int fd = OpenDirectoryPath(root.c_str());
    // If the root cannot be opened, the tree holds only entry 0.
    if (fd >= 0) {
        ScanLevel(fd, 1, NamesBelow(root, keep), 0);
        CloseDirectory(fd);
    }
    TreeCache = static_cast<int>(DirectoryTree.size());
}

int ParentEntry(int index)
{
    // Entry 0 and any out-of-range index have no parent.
    if (index <= 0 || index >= static_cast<int>(DirectoryTree.size()))
        return -1;
    const int depth = DirectoryTree[index].depth;
    for (int i = index - 1; i >= 0; i--)
        if (DirectoryTree[i].depth < depth)
            return i;
    return -1;
}

std::string EntryPath(int index)
{
    if (index < 0 || index >= static_cast<int>(DirectoryTree.size()))
        return "";
    std::string path = DirectoryTree[index].name;
    // Entry 0 gets one '/' added unless it already ends in one, so "/" stays "/".
    if (index == 0)
        return path.empty() || path.back() != '/' ? path + "/" : path;
    // For example, root "/home/u", then "a" at depth 1, then "b" at depth 2 gives "/home/u/a/b/"
    // for "b"; each level repeats the backward parent search.
    return EntryPath(ParentEntry(index)) + path + "/";
}

int FindEntry(const std::string &path)
{
    std::string wanted = path;
    // The path is normalised to end in exactly one '/', as EntryPath returns it: "/home/u/a//"
    // becomes "/home/u/a/".
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    if (wanted != "/")
        wanted += '/';
    // This is a linear search over every entry; the first match wins.
    for (int i = 0; i < static_cast<int>(DirectoryTree.size()); i++)
        if (EntryPath(i) == wanted)
            return i;
    return -1;
}

std::string TreePrefix(int index)
{
    std::string prefix;
    const int depth = DirectoryTree[index].depth;
    // Each ancestor level from 1 to depth - 1 adds three cells: Bar and two spaces while that
    // level goes on below this entry, otherwise three spaces.
    for (int level = 1; level < depth; level++)
        prefix += LevelContinues(index, level) ? std::string(1, Bar) + "  " : "   ";
    // Entry 0 has depth 0 and gets an empty prefix.
    if (depth > 0)
        prefix += std::string(1, LevelContinues(index, depth) ? Branch : LastBranch) + " ";
    return prefix;
}
