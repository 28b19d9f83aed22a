/*
 * Sets up the board's folder tree and lists the files a caller may download. PrepareBoardDirectory
 * checks the options, makes the board folder, creates "files" with two samples only when that
 * folder does not exist yet, makes "uploads", and then hands the users file to EnsureGuestUser.
 * Each step returns a message on failure, and the steps after it do not run. ListPlainFiles reads
 * one folder and returns its regular entries sorted by name, leaving out hidden names and symbolic
 * links.
 */
#include "vrmodem/board/board_directory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "vrmodem/board/board_screens.h"
#include "vrmodem/board/board_users.h"

namespace fs = std::filesystem;

const char SampleTextName[] = "welcome.txt";
const char SampleBinaryName[] = "allbytes.bin";

namespace {

const char SampleText[] =
    "Welcome to the Vantorel Demo Board!\r\n"
    "\r\n"
    "You have just downloaded this file from the board's file area. It is a plain\r\n"
    "text file; the other sample, allbytes.bin, holds every byte value from 0 to 255\r\n"
    "many times over, so a download that arrives identical proves the protocol\r\n"
    "passed control characters, XON/XOFF and 0xFF unharmed.\r\n"
    "\r\n"
    "Uploads go to the board's \"uploads\" folder. Have fun!\r\n";

bool WriteWhole(const std::string &path, const std::string &bytes)
{
    // Opens in binary with truncation, so the whole file is rewritten and its bytes are not
    // translated on the way out.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The stream state after the flush reports a failure of the open, the write or the flush
    // alike.
    return static_cast<bool>(out);
}

std::string MakeFolder(const std::string &path)
{
    std::error_code error;
    // With an error_code this does not throw, and a folder that already exists is not an error.
    fs::create_directories(path, error);
    if (error)
        return path + ": " + error.message();
    // A separate check, because the path may already exist as something other than a folder.
    if (!fs::is_directory(path, error))
        return path + ": not a directory";
    return {};
}

bool ValidGuestName(const std::string &name)
{
    // The name must come back from PrintableAscii with limit 64 unchanged, so it is rejected if
    // that filter would alter it.
    return !name.empty() && PrintableAscii(name, 64) == name && name.find(':') == std::string::npos;
}

}

std::string BoardFilesDir(const BoardOptions &options) { return options.directory + "/files"; }
std::string BoardUploadsDir(const BoardOptions &options) { return options.directory + "/uploads"; }
std::string BoardUsersFile(const BoardOptions &options) { return options.directory + "/users.txt"; }
std::string BoardLoginsFile(const BoardOptions &options) { return options.directory + "/logins.txt"; }

std::string SampleBinaryBytes()
{
    // Every byte value in order first, then a scrambled run of them: 100 KB in all.
    std::string bytes;
    bytes.reserve(100 * 1024);
    // The first 1024 bytes are 0 to 255 four times over.
    for (int i = 0; i < 256 * 4; i++)
        bytes += static_cast<char>(i & 0xff);
    uint32_t state = 1;
    while (bytes.size() < 100 * 1024) {
        // Linear congruential step with the fixed seed 1, so the file is the same on every board.
        // The top byte is taken because the low bits of such a generator repeat quickly. One byte
        // per step ends the loop at exactly 102400 bytes.
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string PrepareBoardDirectory(const BoardOptions &options)
{
    if (options.directory.empty())
        return "no board directory given";
    if (!ValidGuestName(options.guestName))
        return "the guest name must be printable characters without ':'";
    std::string problem = MakeFolder(options.directory);
    if (!problem.empty())
        return problem;

    std::string files = BoardFilesDir(options);
    std::error_code error;
    // Samples are written only when the files folder is absent, so a deleted sample is not
    // restored while the folder exists.
    if (!fs::exists(files, error)) {
        if (!(problem = MakeFolder(files)).empty())
            return problem;
        if (!WriteWhole(files + "/" + SampleTextName, SampleText) ||
            !WriteWhole(files + "/" + SampleBinaryName, SampleBinaryBytes()))
            return files + ": cannot write the sample files";
    }
    if (!(problem = MakeFolder(BoardUploadsDir(options))).empty())
        return problem;
    // An empty result from EnsureGuestUser means the whole preparation succeeded.
    return EnsureGuestUser(BoardUsersFile(options), options.guestName, options.guestPassword);
}

std::vector<BoardFile> ListPlainFiles(const std::string &dir)
{
    std::vector<BoardFile> found;
    std::error_code error;
    // If the folder cannot be opened, the iterator with an error code is an empty range and the
    // list comes back empty.
    for (const fs::directory_entry &entry : fs::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        std::error_code statError;
        // is_symlink is checked before is_regular_file because the latter follows links.
        if (name.empty() || name[0] == '.' || entry.is_symlink(statError) ||
            !entry.is_regular_file(statError))
            continue;
        uintmax_t size = entry.file_size(statError);
        // An entry whose size cannot be read is left off the list.
        if (!statError)
            found.push_back({name, size});
    }
    std::sort(found.begin(), found.end(),
              [](const BoardFile &a, const BoardFile &b) { return a.name < b.name; });
    return found;
}
