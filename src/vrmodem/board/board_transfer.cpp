#include "vrmodem/board/board_transfer.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/process/child_on_descriptors.h"
#include "platform/net/descriptor_io.h"
#include "vrmodem/board/board_directory.h"

namespace fs = std::filesystem;

namespace {

const std::chrono::milliseconds WatchInterval(50);

// Stops the protocol program on the caller's side: eight CANs, then backspaces over them for
// a terminal that shows them.
const char CancelSequence[] = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

std::set<std::string> NamesIn(const std::string &dir)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir, error))
        names.insert(entry.path().filename().string());
    return names;
}

// Bytes in the files that were not there before.
uintmax_t NewBytes(const std::string &dir, const std::set<std::string> &before,
                   std::vector<std::string> *names = nullptr)
{
    uintmax_t total = 0;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        if (before.count(name))
            continue;
        if (names)
            names->push_back(name);
        std::error_code sizeError;
        uintmax_t size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        if (!sizeError)
            total += size;
    }
    return total;
}

void RemoveNewFiles(const std::string &dir, const std::set<std::string> &before)
{
    std::vector<std::string> names;
    NewBytes(dir, before, &names);
    for (const std::string &name : names) {
        std::error_code ignored;
        fs::remove(fs::path(dir) / name, ignored);
    }
}

}

TransferOutcome RunTransfer(BoardLine &line, const TransferRequest &request)
{
    std::set<std::string> before;
    if (request.uploadLimit > 0)
        before = NamesIn(request.workDir);

    std::vector<const char *> argv;
    for (const std::string &a : request.argv)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int pid = StartChildOnDescriptors(argv.data(), line.InFd(), line.OutFd(),
                                      request.workDir.c_str());
    if (pid < 0)
        return TransferOutcome::NotStarted;

    for (;;) {
        int status = 0;
        if (ChildHasEnded(pid, &status) != 0) {
            // A program that gave up may leave the caller's side waiting: cancel that too.
            if (status != 0)
                line.Send(CancelSequence);
            // Whatever the protocol leaves on the line ("OO", repeated frames) is not keys. The
            // quiet wait also gives the caller's program time to close its transfer window and
            // clear its line before the board speaks again, so the outcome is not lost.
            line.DrainInput(2000, 5000);
            // An upload that finished between two looks may still be too big.
            if (request.uploadLimit > 0 && NewBytes(request.workDir, before) > request.uploadLimit) {
                RemoveNewFiles(request.workDir, before);
                return TransferOutcome::OverLimit;
            }
            return status == 0 ? TransferOutcome::Done : TransferOutcome::Failed;
        }
        if (PeerHasHungUp(line.InFd())) {
            KillChild(pid);
            if (request.uploadLimit > 0)
                RemoveNewFiles(request.workDir, before);
            return TransferOutcome::HungUp;
        }
        if (request.uploadLimit > 0 && NewBytes(request.workDir, before) > request.uploadLimit) {
            KillChild(pid);
            RemoveNewFiles(request.workDir, before);
            line.Send(CancelSequence);
            line.DrainInput(1000, 15000);
            return TransferOutcome::OverLimit;
        }
        std::this_thread::sleep_for(WatchInterval);
    }
}

const char *DownloadProgram(char protocol)
{
    return protocol == 'X' ? "sx" : protocol == 'Y' ? "sb" : "sz";
}

const char *UploadProgram(char protocol)
{
    return protocol == 'X' ? "rx" : protocol == 'Y' ? "rb" : "rz";
}

bool TransferProgramsInstalled()
{
    for (const char *p : {"sz", "sx", "sb", "rz", "rx", "rb"})
        if (!ProgramOnPath(p))
            return false;
    return true;
}

bool SafeUploadName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-' ||
        name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (c < 0x21 || c > 0x7e || c == '/' || c == '\\')
            return false;
    return true;
}

std::string FreeName(const std::string &dir, const std::string &name)
{
    std::string candidate = name;
    std::error_code error;
    for (int n = 1; fs::exists(fs::symlink_status(fs::path(dir) / candidate, error)); n++)
        candidate = name + "." + std::to_string(n);
    return candidate;
}
