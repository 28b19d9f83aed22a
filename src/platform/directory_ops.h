// Directories as the directory tree needs them: listed through descriptors (the process's
// current directory is never changed: other threads use relative names), made and removed
// without following symbolic links, and the mounted filesystems that stand for drives.
#pragma once
#include <string>
#include <vector>

// Opens a directory for reading: by path, or by name inside the directory open at dirFd.
// A symbolic link is not followed. -1 on failure.
int OpenDirectoryPath(const char *path);
int OpenDirectoryAt(int dirFd, const char *name);
void CloseDirectory(int fd);

// The plain subdirectories of the directory open at fd, hidden ones (a leading '.') too, in
// the order the system returns them: no symbolic links, none that is another filesystem's
// mount point. The descriptor stays open and usable.
std::vector<std::string> PlainSubdirectories(int fd);

// Whether name, inside the directory open at fd, is a directory (a link is not followed).
bool IsSubdirectoryAt(int fd, const char *name);

// The path with links and "." or ".." resolved; the path itself when it cannot be resolved.
std::string RealDirectoryPath(const std::string &path);

// mkdir; 0, or -1 with errno.
int MakeDirectory(const char *path);

// Removes what path names. A symbolic link is removed as a link. A directory first loses its
// files (regular files and symbolic links whose names do not start with '.', the links never
// followed), then is removed itself; 0, or -1 when it could not be removed (its files may be
// gone by then).
int RemoveDirectoryWithFiles(const char *path);

// Mount points of the mounted filesystems that hold files (no /proc, /sys, /dev and the like),
// in the order of /proc/self/mounts, each once.
std::vector<std::string> MountedFilesystems();

// The "drives" a user chooses from: the home directory ($HOME), the filesystem root, then
// every other mounted filesystem that holds files; each once, resolved paths.
std::vector<std::string> Drives();
