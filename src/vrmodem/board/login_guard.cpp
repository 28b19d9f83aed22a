/*
 * Remembers wrong passwords between calls in a tab-separated file that is shared under flock.
 * Every query and change goes through Update, which opens and exclusively locks the file, loads
 * and prunes stale records, lets a lambda inspect or alter them, and writes them back only when
 * the lambda returns true. 'F' records give each caller a doubling wait per user name. Enough 'F'
 * records for a name from all callers are replaced by one 'L' record that holds until its stored
 * time. Names are lowercased and control bytes replaced before they are stored or compared.
 */
#include "vrmodem/board/login_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>

namespace {

std::string Lower(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Fields are separated by tabs, which neither a typed user name nor a caller holds.
std::string Clean(const std::string &text)
{
    // Every byte below 0x20, tabs and newlines included, becomes '_', so a record always stays on
    // one line with exactly four fields.
    std::string clean = text;
    for (char &c : clean)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return clean;
}

bool StillOfUse(const LoginRecord &r, int64_t now)
{
    // An 'L' record lasts until its own time, while an 'F' record lasts WindowSeconds after it. At
    // now = 1000, an 'F' at 400 is dropped (600 is not below 600) and one at 401 is kept.
    return r.kind == 'L' ? r.at > now : now - r.at < LoginGuard::WindowSeconds;
}

int64_t DelayAfter(int misses)
{
    // Misses 1, 2, 3 and 4 give 1, 2, 4 and 8 seconds, and 5 or more give 16. The loop stops once
    // MaxDelay is reached, so large counts cannot overflow.
    int64_t delay = LoginGuard::FirstDelay;
    for (int i = 1; i < misses && delay < LoginGuard::MaxDelay; ++i)
        delay *= 2;
    return std::min<int64_t>(delay, LoginGuard::MaxDelay);
}

}

std::vector<LoginRecord> LoginGuard::Load(int fd) const
{
    std::string text;
    char buf[4096];
    // Reading starts at offset 0 whatever the descriptor's current position.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    std::vector<LoginRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        LoginRecord r;
        std::string kind, at;
        // A line needs a one-letter kind F or L, then the time, caller and user separated by tabs;
        // the user field takes the rest of the line. A malformed line is skipped here and is not
        // written back at the next save.
        if (!std::getline(fields, kind, '\t') || kind.size() != 1 || (kind[0] != 'F' && kind[0] != 'L') ||
            !std::getline(fields, at, '\t') || !std::getline(fields, r.caller, '\t') ||
            !std::getline(fields, r.user))
            continue;
        char *end = nullptr;
        r.kind = kind[0];
        r.at = std::strtoll(at.c_str(), &end, 10);
        // The time field is accepted only when strtoll consumed all of it, so "12x" is rejected.
        if (end && *end == '\0')
            records.push_back(r);
    }
    return records;
}

template <typename Change>
void LoginGuard::Update(int64_t now, Change change) const
{
    // The file is made at the first miss: a board that only saw good logins has none.
    int fd = open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    std::vector<LoginRecord> records;
    if (fd >= 0) {
        // The exclusive lock is held from the read to the write and released by close, so two
        // calls updating at once do not lose each other's records.
        flock(fd, LOCK_EX);
        records = Load(fd);
    }
    std::erase_if(records, [now](const LoginRecord &r) { return !StillOfUse(r, now); });
    // Queries return false, so they never rewrite the file, and the pruning they did is not saved.
    if (!change(records)) {
        if (fd >= 0)
            close(fd);
        return;
    }
    if (fd < 0) {
        // The file is created with mode 0600 only when there is something to store, and O_NOFOLLOW
        // refuses a symbolic link at the path.
        fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        flock(fd, LOCK_EX);
    }
    std::string text;
    for (const LoginRecord &r : records)
        text += std::string(1, r.kind) + '\t' + std::to_string(r.at) + '\t' + r.caller + '\t' + r.user + '\n';
    // The file is truncated and the whole list rewritten; if truncation fails, the file is left as
    // it was.
    if (ftruncate(fd, 0) == 0) {
        lseek(fd, 0, SEEK_SET);
        [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
    }
    close(fd);
}

int64_t LoginGuard::LockedFor(const std::string &user, int64_t now) const
{
    int64_t left = 0;
    const std::string name = Lower(Clean(user));
    Update(now, [&](std::vector<LoginRecord> &records) {
        // Locks on the name from any caller count, and the longest remaining time wins.
        for (const LoginRecord &r : records)
            if (r.kind == 'L' && r.user == name)
                left = std::max(left, r.at - now);
        return false;
    });
    return left;
}

int64_t LoginGuard::WaitBeforeTry(const std::string &user, const std::string &caller, int64_t now) const
{
    int64_t wait = 0;
    const std::string name = Lower(Clean(user)), who = Clean(caller);
    Update(now, [&](std::vector<LoginRecord> &records) {
        int misses = 0;
        int64_t last = 0;
        for (const LoginRecord &r : records)
            if (r.kind == 'F' && r.user == name && r.caller == who) {
                ++misses;
                last = std::max(last, r.at);
            }
        if (misses > 0)
            wait = std::max<int64_t>(0, last + DelayAfter(misses) - now);
        return false;
    });
    return wait;
}

int64_t LoginGuard::Failed(const std::string &user, const std::string &caller, int64_t now, bool &lockedNow)
{
    int64_t delay = FirstDelay;
    lockedNow = false;
    const std::string name = Lower(Clean(user)), who = Clean(caller);
    Update(now, [&](std::vector<LoginRecord> &records) {
        records.push_back({'F', now, who, name});
        // mine counts only this caller's misses and sets the delay; all counts the misses from
        // every caller and decides the lock. A 10th miss inside the window locks the name until
        // now + 600.
        int mine = 0, all = 0;
        for (const LoginRecord &r : records)
            if (r.kind == 'F' && r.user == name) {
                ++all;
                mine += r.caller == who;
            }
        delay = DelayAfter(mine);
        if (all >= LockAfter) {
            // The misses that led to the lock are settled by it: after it the name starts afresh.
            std::erase_if(records, [&](const LoginRecord &r) { return r.kind == 'F' && r.user == name; });
            records.push_back({'L', now + LockSeconds, "", name});
            lockedNow = true;
        }
        return true;
    });
    return delay;
}

void LoginGuard::Succeeded(const std::string &user, const std::string &caller, int64_t now)
{
    const std::string name = Lower(Clean(user)), who = Clean(caller);
    Update(now, [&](std::vector<LoginRecord> &records) {
        // The file is rewritten only when a miss was removed; other callers' misses and any lock
        // stay.
        return std::erase_if(records, [&](const LoginRecord &r) {
                   return r.kind == 'F' && r.user == name && r.caller == who;
               }) > 0;
    });
}

std::string LogTime(int64_t t)
{
    time_t seconds = static_cast<time_t>(t);
    struct tm local;
    // If localtime_r fails, the text stays "?".
    char text[32] = "?";
    if (localtime_r(&seconds, &local))
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
