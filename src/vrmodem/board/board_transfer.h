// lrzsz run on the call: the board steps aside while sz or rz talks to the caller.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "vrmodem/board/board_line.h"

enum class TransferOutcome {
    Done,       // the program ended well
    Failed,     // it ended with an error (or the caller cancelled)
    OverLimit,  // an upload grew past the limit: stopped, its files removed
    HungUp,     // the caller went away meanwhile
    NotStarted, // the program could not be started
};

struct TransferRequest {
    std::vector<std::string> argv;  // the program and its arguments
    std::string workDir;
    // Uploads: files that appear in workDir may hold this many bytes in all (0: no watch).
    size_t uploadLimit = 0;
};

TransferOutcome RunTransfer(BoardLine &line, const TransferRequest &request);

// The programs: sz sx sb for downloads, rz rx rb for uploads, by protocol letter Z, X or Y.
const char *DownloadProgram(char protocol);
const char *UploadProgram(char protocol);
// All six are there.
bool TransferProgramsInstalled();

// A name a caller typed is fit to be a file name in the uploads folder.
bool SafeUploadName(const std::string &name);
// name, or name.1, name.2 ... the first that is not taken in dir.
std::string FreeName(const std::string &dir, const std::string &name);
