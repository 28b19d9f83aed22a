// The board's own directory: "files" to download (samples made on first start), "uploads"
// for what callers send, and the user list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vrmodem/board/demo_board.h"

struct BoardFile {
    std::string name;
    uintmax_t size;
};

std::string BoardFilesDir(const BoardOptions &options);
std::string BoardUploadsDir(const BoardOptions &options);
std::string BoardUsersFile(const BoardOptions &options);
// What the board remembers of wrong passwords (see login_guard.h).
std::string BoardLoginsFile(const BoardOptions &options);

// Makes the directory and its parts ready. Empty on success, else a message naming what
// could not be made or written.
std::string PrepareBoardDirectory(const BoardOptions &options);

// The plain files in a folder (no symbolic links, no names starting with '.'), by name.
std::vector<BoardFile> ListPlainFiles(const std::string &dir);

// The samples put into a new "files" folder.
extern const char SampleTextName[];
extern const char SampleBinaryName[];
std::string SampleBinaryBytes();
