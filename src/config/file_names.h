// File names on a case-sensitive file system for data files that users know by one
// spelling ("VR.CFG") but may have under another ("vr.cfg").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path of an existing file that `path` names, its last component compared without
// regard to ASCII case (an exact spelling wins); `path` itself when nothing matches.
std::string ResolveNoCase(const std::string &path);

// Whether `path` names an existing file in that sense.
bool ExistsNoCase(const std::string &path);

// Reads up to `limit` bytes of the regular file `path` into `bytes`; the file's whole size goes
// to `*size`. Opened without waiting, so that a FIFO of that name cannot hang the program.
// Returns 0, or -1 with errno (EISDIR for a directory, EINVAL for anything else that is not a
// regular file). A read that fails part way keeps what came before it and leaves its errno
// in `*readErrno` (0 when every read went well).
int ReadRegularFile(const std::string &path, size_t limit, std::vector<uint8_t> &bytes,
                    long long *size = nullptr, int *readErrno = nullptr);

// Writes `size` bytes to a new file beside `path` and renames it over `path`, so that an
// interrupted or failed write leaves the old file whole. Keeps the old file's permissions;
// a symbolic link is followed to the file it names. Returns 0, or -1 with the reason in `error`.
[[nodiscard]] int ReplaceFile(const std::string &path, const void *data, size_t size,
                              std::string &error);

// Removes the temporary files that ReplaceFile left beside `path` when its program was killed
// in the middle of a save: only names of the form "<file>.tmp<pid>-<n>" whose process is gone.
// Returns how many were removed.
int RemoveStaleReplacements(const std::string &path);
// The same for every file in directory dir (VR.MAC, VT100.EMU, the translate tables ...).
int RemoveStaleReplacementsIn(const std::string &dir);

// Creates `path`, which must not exist yet, with `size` bytes; a partly written file is
// removed again. Returns 0, or -1 with the reason in `error` (EEXIST when it exists).
[[nodiscard]] int CreateNewFile(const std::string &path, const void *data, size_t size,
                                std::string &error);

// A file that comes with the program ("KEYLIST", "VR.MDM"): the one in the current directory,
// else the installed copy, else (a program run from its build tree) the copy the build made
// or the source data/ copy.
// `name` itself when none exists.
std::string DataFilePath(const char *name);
