// Files on disk as the transfer screens need them: matching names, sizes, free space, and
// the search for a program.
#pragma once
#include <string>
#include <vector>

struct FoundFile {
    std::string name;       // the name alone, without the directory
    long long size;
};

// Normal files in dir (empty: the current directory) whose names match the shell pattern
// (* ? [..]), sorted by name; caseFold also accepts names that differ only in case.
std::vector<FoundFile> MatchFiles(const std::string &dir, const std::string &pattern, bool caseFold);

// The names in dir (empty: the current directory) that start with prefix, sorted, for
// completing a typed path: directories end in '/', the rest are normal files. Names starting
// with '.' only when the prefix does.
std::vector<std::string> NamesStartingWith(const std::string &dir, const std::string &prefix);

// Whether path names a directory (symbolic links followed).
bool IsDirectoryPath(const std::string &path);

// Whether path names a normal file; executable also asks that the user may run it.
bool IsNormalFile(const char *path, bool executable = false);

// Free bytes for an unprivileged user on the filesystem that holds path; -1 when unknown.
long long FreeDiskBytes(const char *path);

// The directories of the environment variable PATH, in order.
std::vector<std::string> SearchPathDirectories();

// The mount point of the filesystem that holds path ("/" when it cannot be told).
std::string MountPointOf(const std::string &path);
