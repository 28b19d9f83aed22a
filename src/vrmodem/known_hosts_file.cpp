/*
 * Appends one entry to a known-hosts file by writing the old contents plus the new line to a
 * temporary file beside it and renaming that over the original, creating a missing folder
 * user-only first.
 */
#include "vrmodem/known_hosts_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A known-hosts file bigger than this is not one we should rewrite.
constexpr std::uintmax_t MaxKnownHostsBytes = 16u << 20;
}

std::string AddKnownHost(const std::string &path, const std::string &line)
{
    std::error_code error;
    fs::path file(path);
    if (file.has_parent_path() && !fs::exists(file.parent_path(), error)) {
        fs::create_directories(file.parent_path(), error);
        if (error)
            return "cannot make " + file.parent_path().string() + ": " + error.message();
        fs::permissions(file.parent_path(), fs::perms::owner_all, error);
    }
    std::string old;
    if (fs::exists(file, error)) {
        if (fs::file_size(file, error) > MaxKnownHostsBytes)
            return path + " is too big to be a known-hosts file";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in && !in.eof())
            return "cannot read " + path;
        old = text.str();
    }
    // A last line without its line end would otherwise run into the new entry.
    if (!old.empty() && old.back() != '\n')
        old += '\n';
    fs::path temporary = file;
    // The process id in the name keeps two running processes from writing the same temporary file.
    temporary += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Permissions are set right after the file is created and before any text goes in.
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, error);
        out << old << line << '\n';
        out.flush();
        if (!out || error) {
            fs::remove(temporary, error);
            return "cannot write " + temporary.string();
        }
    }
    // The rename replaces the file in one step; when it fails the temporary copy is removed so
    // none is left behind.
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return "cannot replace " + path + ": " + error.message();
    }
    return "";
}
