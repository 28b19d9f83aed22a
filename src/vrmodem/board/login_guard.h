// What the board remembers of wrong passwords between calls, in "logins.txt" in its directory:
// each failure with its time, caller and user name, and the user names locked for a while.
// A caller who guesses waits longer after each miss (1 s, doubling, at most 16 s) for that
// user name, and a name missed 10 times in 10 minutes, from anywhere, is locked for 10 minutes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LoginRecord {
    char kind;          // 'F' a wrong password at `at`, 'L' a user name locked until `at`
    int64_t at;         // seconds since the epoch
    std::string caller; // empty for a lock
    std::string user;   // in lower case
};

class LoginGuard {
public:
    static constexpr int FirstDelay = 1, MaxDelay = 16;
    static constexpr int LockAfter = 10, WindowSeconds = 600, LockSeconds = 600;

    explicit LoginGuard(std::string path) : path_(std::move(path)) {}

    // Seconds the user name stays locked from now; 0 when it is not.
    int64_t LockedFor(const std::string &user, int64_t now) const;
    // Seconds this caller still has to wait before a password for that user is checked.
    int64_t WaitBeforeTry(const std::string &user, const std::string &caller, int64_t now) const;
    // Notes a wrong password: the delay before the next try, and lockedNow true when this miss
    // locks the user name.
    int64_t Failed(const std::string &user, const std::string &caller, int64_t now, bool &lockedNow);
    // The right password: that caller's misses for the user are forgotten.
    void Succeeded(const std::string &user, const std::string &caller, int64_t now);

private:
    // Reads the records still of use at now, lets change alter them under the file's lock and
    // writes them back when change returns true.
    template <typename Change>
    void Update(int64_t now, Change change) const;
    std::vector<LoginRecord> Load(int fd) const;

    std::string path_;
};

// "YYYY-MM-DD HH:MM:SS" of t in local time, for the log.
std::string LogTime(int64_t t);
