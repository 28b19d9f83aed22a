// The board's callers: one "name:hash" line each in "users.txt" in the board's directory,
// passwords kept only as salted crypt(3) hashes.
#pragma once
#include <string>
#include <vector>

struct BoardUser {
    std::string name;
    std::string hash;
};

// A salted hash of password ("$y$" when the library has it, else "$6$"); empty on failure.
std::string HashPassword(const std::string &password);
bool PasswordMatches(const std::string &password, const std::string &hash);

// The users in the file; lines that are not "name:hash" are skipped. False when unreadable.
bool LoadUsers(const std::string &path, std::vector<BoardUser> &users);
// Writes the file whole through a temporary file beside it. False on failure.
bool SaveUsers(const std::string &path, const std::vector<BoardUser> &users);

// Makes sure the file exists and the guest account has the given password; other users are
// kept as they are. Empty on success, else what went wrong.
std::string EnsureGuestUser(const std::string &path, const std::string &name,
                            const std::string &password);

// The user of that name, letter case ignored; nullptr when there is none.
const BoardUser *FindUser(const std::vector<BoardUser> &users, const std::string &name);
