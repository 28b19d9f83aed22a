// The tree of the directories of one "drive", depth first: entry 0 is the drive's folder, each
// directory follows its parent with depth + 1.
#pragma once
#include <string>
#include <vector>

struct TreeEntry {
    std::string name;
    int depth;
};

constexpr int TreeMaxEntries = 399;

extern std::vector<TreeEntry> DirectoryTree;
// The count of the tree last built; while not 0 the next directory screen reuses the tree.
extern int TreeCache;

// Fills the tree below `root` (entry 0), unless a tree is cached: folders in name order with
// hidden ones last, depth first. Stops at TreeMaxEntries, except that the folders from the
// root down to `keep` (a resolved path below the root) are always in it.
void ScanTree(const std::string &root, const std::string &keep = "");

// The full path of an entry, ending in '/'.
std::string EntryPath(int index);

// The index of the entry whose full path is `path` (with or without a final '/'); -1 if none.
int FindEntry(const std::string &path);

// Index of the nearest earlier entry of smaller depth; -1 for entry 0.
int ParentEntry(int index);

// The tree lines drawn before an entry's name: a bar for each open ancestor level, then the
// branch sign of the entry (none for entry 0).
std::string TreePrefix(int index);
