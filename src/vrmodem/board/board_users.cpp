/*
 * Keeps the board's user list as a text file of "name:hash" lines and checks passwords against
 * crypt hashes. HashPassword asks crypt_gensalt_rn for a salted setting and hashes through
 * CryptWith, while PasswordMatches rehashes with the stored hash as the setting and compares the
 * two. LoadUsers and SaveUsers read and rewrite the whole file. EnsureGuestUser combines them: it
 * loads the file if present, looks up the guest name ignoring case, and writes only when the guest
 * is missing or its password does not match.
 */
#include "vrmodem/board/board_users.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <crypt.h>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Names of different lengths never match. Otherwise the bytes are compared after tolower, so
// "Guest" equals "guest"; the unsigned char cast keeps bytes above 0x7f from reaching tolower as
// negative values.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string CryptWith(const std::string &password, const char *setting)
{
    auto data = std::make_unique<crypt_data>();
    // The crypt_data is zeroed before use, as crypt_r expects for a fresh work area.
    std::memset(data.get(), 0, sizeof *data);
    // Given a stored hash as the setting, crypt_r takes its prefix and salt from it, so the same
    // password reproduces the same string.
    const char *hash = crypt_r(password.c_str(), setting, data.get());
    // Failures come back as a string starting with '*'.
    return hash && hash[0] == '$' ? std::string(hash) : std::string();
}

}

std::string HashPassword(const std::string &password)
{
    for (const char *prefix : {"$y$", "$6$"}) {
        // The library draws the salt from the system's random source.
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        // A prefix the library cannot make a setting for is skipped, which is how "$6$" is reached
        // when "$y$" is unavailable; a count of 0 leaves the cost at the library's default.
        if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting))
            continue;
        std::string hash = CryptWith(password, setting);
        if (!hash.empty())
            return hash;
    }
    return {};
}

bool PasswordMatches(const std::string &password, const std::string &hash)
{
    // An empty hash or one not starting with '$' never matches any password, so a stored failure
    // marker cannot be logged into.
    if (hash.empty() || hash[0] != '$')
        return false;
    std::string again = CryptWith(password, hash.c_str());
    return !again.empty() && again == hash;
}

bool LoadUsers(const std::string &path, std::vector<BoardUser> &users)
{
    users.clear();
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // A trailing CR is dropped so a file saved with CRLF line ends still parses.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        // Skipped lines are blank lines, '#' comments, lines without a colon, and lines with an
        // empty name or an empty hash. Only the first colon splits, so "a:b:c" gives name "a" and
        // hash "b:c".
        if (line.empty() || line[0] == '#' || colon == 0 || colon == std::string::npos ||
            colon + 1 == line.size())
            continue;
        users.push_back({line.substr(0, colon), line.substr(colon + 1)});
    }
    return true;
}

bool SaveUsers(const std::string &path, const std::vector<BoardUser> &users)
{
    // The list goes to path + ".new" and is then renamed over the file, so the old file stays in
    // place until the new one has been written and flushed.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# The demo board's users: name:salted password hash\n";
        for (const BoardUser &u : users)
            out << u.name << ':' << u.hash << '\n';
        out.flush();
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    // When the rename fails, the temporary file is removed and the old file is left untouched.
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

std::string EnsureGuestUser(const std::string &path, const std::string &name,
                            const std::string &password)
{
    std::vector<BoardUser> users;
    std::error_code error;
    // A missing file is not an error: users stays empty, the guest is appended and SaveUsers
    // creates the file. An existing file that cannot be read is reported instead of being
    // overwritten.
    bool exists = std::filesystem::exists(path, error);
    if (exists && !LoadUsers(path, users))
        return path + ": cannot read it";
    for (BoardUser &u : users)
        if (SameName(u.name, name)) {
            // The password already matches, so nothing is written.
            if (PasswordMatches(password, u.hash))
                return {};
            u.hash = HashPassword(password);
            if (u.hash.empty())
                return "cannot hash the guest password";
            return SaveUsers(path, users) ? std::string() : path + ": cannot write it";
        }
    std::string hash = HashPassword(password);
    if (hash.empty())
        return "cannot hash the guest password";
    users.push_back({name, hash});
    return SaveUsers(path, users) ? std::string() : path + ": cannot write it";
}

// The pointer points into users and stays valid only while that vector is not changed.
const BoardUser *FindUser(const std::vector<BoardUser> &users, const std::string &name)
{
    for (const BoardUser &u : users)
        if (SameName(u.name, name))
            return &u;
    return nullptr;
}
