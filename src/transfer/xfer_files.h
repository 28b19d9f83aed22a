// What every protocol does with files: naming received files inside the download directory,
// opening, writing and closing them, and splitting the send list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stdio buffer of the files a transfer reads and writes: a few large system calls instead of
// one per 4 KB.
constexpr size_t FileBufferSize = 64 * 1024;

// The file-name part of a name offered by the remote side, made safe: no directories, no
// "." or "..", no control characters. Empty when nothing usable is left.
std::string SafeReceivedName(const char *received, bool hasInfo);

// text with every control character (below 0x20, and DEL) turned into '_'.
std::string WithoutControls(const char *text);

// The download directory (or the working directory) with a final '/'.
std::string DownloadDirectory();

// Asked when the sender offers to resume (ZCRESUM) and a shorter file of the offered name is
// in the download directory: how many of its first `have` bytes (fd, read with pread) are the
// sender's file's start and are kept, or -1 to receive the file under a new name instead.
using ResumeCheck = long (*)(int fd, long have);

// Opens the received file from "name\0info\0" in buf. 0 opened, -1 refused.
int OpenReceivedFile(const uint8_t *buf, int len, ResumeCheck resume = nullptr);
// Where the received data goes on: 0, or the length kept of a resumed file.
long ReceivedFileStart();
// Closes it and applies time and mode. 0, or -1 when closing failed.
int CloseReceivedFile();
// Stores received data (binary or text); a write failure cancels the transfer.
void WriteReceivedData(const uint8_t *data, int n);

// Names of a send list; a double quote switches quoting and ends a name in progress.
std::vector<std::string> SplitSendList(const char *list);
