/*
 * Manages the files of a transfer's receive side, plus splitting a send list. OpenReceivedFile
 * reads a "name\0info\0" header, takes the length, time and mode from the info, and makes the
 * offered name safe. It then either resumes a shorter existing file or creates a new one, renaming
 * on a clash. WriteReceivedData then stores each block, in binary or in text mode, and
 * CloseReceivedFile applies the sender's time and mode. The calls must come in that order, sharing
 * the transfer state Xs and the file-local lengths below.
 */
#include "transfer/xfer_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "config/config_record.h"
#include "platform/thread/sync.h"
#include "services/usage_log.h"
#include "services/working_dir.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"
#include "transfer/xfer_status.h"

namespace {
// The length of the file being received, as XferShowProgress reports it.
long outLength = 0;
// Where the data of the file being received starts: the length kept of a resumed file.
long startAt = 0;

// lstat, so a link, even one pointing nowhere, counts as existing and is never replaced.
bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The process's umask without changing it.
mode_t CurrentUmask()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f) {
        char line[256];
        unsigned mask;
        while (std::fgets(line, sizeof line, f)) {
            // The "Umask:" line of the status file holds the mask in octal.
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(mask);
            }
        }
        std::fclose(f);
    }
    // Without that file the mask is set and at once set back to learn its value.
    mode_t m = umask(022);
    umask(m);
    return m;
}
}

namespace {
// Continues the regular file at path (never through a link) when the sender offers more than it
// holds and check keeps some of it: the stream is left at the kept length.
bool ResumeExisting(const std::string &path, ResumeCheck check)
{
    // O_NOFOLLOW makes a link at path fail the open, and the file is then received under a new
    // name instead.
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    long keep = -1;
    // Only a regular, non-empty file shorter than the offered length is shown to check.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < Xs.bytesLeft)
        keep = check(fd, static_cast<long>(st.st_size));
    // Bytes past the kept length are dropped: if 5000 are held and check keeps 4096, the file is
    // cut to 4096 and writing continues there. A refusal or failure makes the caller pick a new
    // name.
    if (keep < 0 || ftruncate(fd, keep) != 0 || lseek(fd, keep, SEEK_SET) != keep) {
        close(fd);
        return false;
    }
    // From here the descriptor belongs to the stream, and CloseReceivedFile's fclose releases it.
    Xs.outFile = fdopen(fd, "r+b");
    if (!Xs.outFile) {
        close(fd);
        return false;
    }
    std::setvbuf(Xs.outFile, nullptr, _IOFBF, FileBufferSize);
    // Keeps the stream's position at the kept length, where the descriptor already stands.
    std::fseek(Xs.outFile, keep, SEEK_SET);
    // Progress then counts the whole file, kept bytes included.
    startAt = outLength = keep;
    return true;
}
}

long ReceivedFileStart()
{
    return startAt;
}

std::string WithoutControls(const char *text)
{
    // A null text gives an empty string; bytes of 0x80 and above are kept.
    std::string cleaned = text ? text : "";
    for (char &c : cleaned) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '_';
    }
    return cleaned;
}

std::string SafeReceivedName(const char *received, bool hasInfo)
{
    std::string name = received;
    // Without info each '/' becomes '_' instead of cutting off directories: "a/b" stays "a_b". A
    // trailing dot is dropped.
    if (!hasInfo) {
        for (char &c : name)
            if (c == '/')
                c = '_';
        if (!name.empty() && name.back() == '.')
            name.pop_back();
    }
    // With info only the part after the last '/' or '\' survives: "../x/.bashrc" becomes
    // ".bashrc", and then "_bashrc" below.
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    name = WithoutControls(name.c_str());
    if (name.size() > 255)
        name.resize(255);
    if (name == "." || name == "..")
        name.clear();
    // No hidden files (.bashrc, .profile) appear in the download directory unseen.
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    return name;
}

std::string DownloadDirectory()
{
    const char *dir = Config.DownloadDir[0] ? Config.DownloadDir : WorkingDir;
    // With both directories empty, "." is used, so dir is never empty and dir[n - 1] is in range.
    if (!*dir)
        dir = ".";
    size_t n = std::strlen(dir);
    return dir[n - 1] == '/' ? std::string(dir) : std::string(dir) + "/";
}

int OpenReceivedFile(const uint8_t *buf, int len, ResumeCheck resume)
{
    XferBegin(XFER_RECEIVING);
    // Reset so a resume from the previous file does not carry over.
    startAt = 0;
    // The buffer is zeroed and one byte longer than the copy, so the name ends even when buf holds
    // no NUL.
    char received[RX_BUFFER_SIZE + 1] = {};
    std::memcpy(received, buf, static_cast<size_t>(std::min(len, RX_BUFFER_SIZE)));
    size_t nameLen = std::strlen(received);
    std::snprintf(Xs.rxName, sizeof Xs.rxName, "%s", received);
    // The info starts after the name's NUL only when len reaches past it; otherwise it is empty.
    const char *info = nameLen < static_cast<size_t>(len) ? received + nameLen + 1 : "";

    Xs.textMode = Xs.conversion == ZCNL;
    // Appending happens only outside binary conversion and when the management option is ZMAPND.
    bool append = Xs.conversion != ZCBIN && (Xs.management & 0x1F) == ZMAPND;

    Xs.bytesLeft = BYTES_LEFT_UNKNOWN;
    Xs.modTime = 0;
    Xs.fileMode = 0;
    bool hasInfo = *info != '\0';
    if (hasInfo) {
        long length = Xs.bytesLeft;
        unsigned long mtime = 0;
        unsigned mode = 0;
        // A decimal length, then octal time and mode: "1234 0 644" gives length 1234, time 0 and
        // mode 0644. got counts the fields read.
        int got = std::sscanf(info, "%ld%lo%o", &length, &mtime, &mode);
        // A negative length is no length: the file's end is where its data ends.
        const bool known = got >= 1 && length >= 0;
        if (known)
            Xs.bytesLeft = length;
        if (got >= 2)
            Xs.modTime = static_cast<long>(mtime);
        if (got >= 3)
            Xs.fileMode = mode;
        // A header with info always writes its data unchanged.
        Xs.textMode = false;
        if (Xs.batch && known)
            XferShowSize(length);
    }

    std::string name = SafeReceivedName(received, hasInfo);
    // Outside ZMODEM a name without lowercase letters is lowered: "README.TXT" becomes
    // "readme.txt", while "ReadMe.TXT" stays.
    if (!Xs.zmodemActive) {
        bool hasLower = false;
        for (char c : name)
            hasLower |= std::islower(static_cast<unsigned char>(c)) != 0;
        if (!hasLower)
            for (char &c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name.empty()) {
        // Shown and logged as accepted names are kept: no control character reaches the
        // log or the window, so an offered name cannot forge or garble their lines.
        const std::string shown = WithoutControls(received);
        XferShowName(shown.c_str());
        XferReportError("Bad file name");
        LogLine("Refused file name: %.80s", shown.c_str());
        return -1;
    }
    std::string path = DownloadDirectory() + name;

    // Resuming needs a check, a resume offer, a known length and an existing file of that name.
    if (resume && Xs.conversion == ZCRESUM && hasInfo && Xs.bytesLeft != BYTES_LEFT_UNKNOWN &&
        Exists(path)) {
        XferShowName(received);
        XferShowStatus("Checking file to resume");
        if (ResumeExisting(path, resume)) {
            LogLine("Resuming file at %ld:", startAt);
            LogLine("%s", path.c_str());
            std::snprintf(Xs.localName, sizeof Xs.localName, "%s", path.c_str());
            Xs.eofSeen = false;
            return 0;
        }
    }

    // Under ZMPROT an existing file is never replaced or renamed: the file is refused.
    if ((Xs.management & 0x1F) == ZMPROT && Exists(path))
        return -1;

    if (Exists(path)) {
        bool found = false;
        // The name's last character is replaced by '0', then '1', up to '9': "data.bin" tries
        // "data.bi0" to "data.bi9". At most ten tries are made before refusing.
        for (char d = '0'; d <= '9'; ++d) {
            path.back() = d;
            XferShowStatus("Renaming file");
            if (!Exists(path)) {
                found = true;
                break;
            }
        }
        if (!found) {
            XferShowName(received);
            XferShowStatus("File exits and cannot be renamed:");
            LogLine("File exists and cannot be renamed:");
            LogLine("%s", path.c_str());
            SleepMs(1000);
            return -1;
        }
    }

    XferShowName(received);
    LogLine("Receiving file:");
    LogLine("%s", path.c_str());
    // The name is new, so create it exclusively: nothing behind a planted link is written.
    int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
    // O_EXCL also fails if the name appeared since the checks above. Mode 0666 is reduced by the
    // umask.
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
        return -1;
    Xs.outFile = fdopen(fd, append ? "a+b" : "w+b");
    if (!Xs.outFile) {
        close(fd);
        return -1;
    }
    std::setvbuf(Xs.outFile, nullptr, _IOFBF, FileBufferSize);
    struct stat st;
    outLength = append && fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
    std::snprintf(Xs.localName, sizeof Xs.localName, "%s", path.c_str());
    Xs.eofSeen = false;
    return 0;
}

int CloseReceivedFile()
{
    // Nothing open is not an error: 0.
    if (!Xs.outFile)
        return 0;
    int r = std::fclose(Xs.outFile);
    Xs.outFile = nullptr;
    if (r != 0) {
        XferReportError("Can't close file");
        LogLine("Can't close file");
        return -1;
    }
    // Access time becomes now, and modification time the sender's.
    if (Xs.modTime != 0) {
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[1].tv_sec = Xs.modTime;
        times[1].tv_usec = 0;
        utimes(Xs.localName, times);
    }
    if (Xs.fileMode != 0) {
        // Never set-uid, set-gid or sticky from the remote side; the user's umask holds.
        mode_t mode = static_cast<mode_t>(Xs.fileMode & 0777) & ~CurrentUmask();
        chmod(Xs.localName, mode);
    }
    return 0;
}

void WriteReceivedData(const uint8_t *data, int n)
{
    if (!Xs.outFile)
        return;
    bool failed = false;
    // In binary the counters grow by n even when fwrite writes less; the failure still cancels
    // below.
    if (!Xs.textMode) {
        failed = std::fwrite(data, 1, static_cast<size_t>(n), Xs.outFile) != static_cast<size_t>(n);
        Xs.bytesWritten += n;
        outLength += n;
    } else {
        // Text mode drops every CR and stops at Ctrl-Z. eofSeen stays set, so data after it, in
        // this or later calls, is discarded.
        for (int i = 0; i < n && !Xs.eofSeen && !failed; ++i) {
            uint8_t c = data[i];
            if (c == CR)
                continue;
            if (c == CTRLZ) {
                Xs.eofSeen = true;
                break;
            }
            failed = std::fputc(c, Xs.outFile) == EOF;
            ++Xs.bytesWritten;
            ++outLength;
        }
    }
    if (failed) {
        XferReportError("Disk full??");
        LogLine("Cancelled: Write error: disk full?");
        XferAbort();
    }
    // The length kept here, not asked of the stream: ftell costs a system call per subpacket.
    XferShowProgress(outLength);
}

// Example: 'a "b c" d' gives "a", "b c" and "d". A quote also ends a name, so 'x"y"' gives "x" and
// "y". Empty names are never added.
std::vector<std::string> SplitSendList(const char *list)
{
    std::vector<std::string> names;
    std::string current;
    bool quoted = false;
    auto endName = [&]() {
        if (!current.empty())
            names.push_back(current);
        current.clear();
    };
    for (const char *p = list; *p; ++p) {
        if (*p == '"') {
            endName();
            quoted = !quoted;
        } else if (*p == ' ' && !quoted) {
            endName();
        } else {
            current += *p;
        }
    }
    endName();
    return names;
}
