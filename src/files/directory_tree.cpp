#include "files/directory_tree.h"

#include "platform/fs/directory_ops.h"

std::vector<TreeEntry> DirectoryTree;
int TreeCache = 0;

namespace {

enum : char { Bar = '\xB3', Branch = '\xC3', LastBranch = '\xC0' };

void ScanLevel(int fd, int depth)
{
    for (const std::string &name : PlainSubdirectories(fd)) {
        if (static_cast<int>(DirectoryTree.size()) >= TreeMaxEntries)
            return;
        DirectoryTree.push_back({name, depth});
        const int child = OpenDirectoryAt(fd, name.c_str());
        if (child < 0)
            continue;
        ScanLevel(child, depth + 1);
        CloseDirectory(child);
    }
}

// Whether an entry of depth `level` follows `index` before any entry shallower than it.
bool LevelContinues(int index, int level)
{
    for (size_t i = static_cast<size_t>(index) + 1; i < DirectoryTree.size(); i++) {
        if (DirectoryTree[i].depth < level)
            return false;
        if (DirectoryTree[i].depth == level)
            return true;
    }
    return false;
}

}  // namespace

void ScanTree(const std::string &root)
{
    if (TreeCache != 0)
        return;
    DirectoryTree.clear();
    DirectoryTree.push_back({root, 0});
    const int fd = OpenDirectoryPath(root.c_str());
    if (fd >= 0) {
        ScanLevel(fd, 1);
        CloseDirectory(fd);
    }
    TreeCache = static_cast<int>(DirectoryTree.size());
}

int ParentEntry(int index)
{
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
    if (index == 0)
        return path.empty() || path.back() != '/' ? path + "/" : path;
    return EntryPath(ParentEntry(index)) + path + "/";
}

int FindEntry(const std::string &path)
{
    std::string wanted = path;
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    if (wanted != "/")
        wanted += '/';
    for (int i = 0; i < static_cast<int>(DirectoryTree.size()); i++)
        if (EntryPath(i) == wanted)
            return i;
    return -1;
}

std::string TreePrefix(int index)
{
    std::string prefix;
    const int depth = DirectoryTree[index].depth;
    for (int level = 1; level < depth; level++)
        prefix += LevelContinues(index, level) ? std::string(1, Bar) + "  " : "   ";
    if (depth > 0)
        prefix += std::string(1, LevelContinues(index, depth) ? Branch : LastBranch) + " ";
    return prefix;
}
