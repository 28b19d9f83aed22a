// The Send Batch dialog: the user collects files (wildcards allowed) for a batch upload and
// sees their sizes and the time each will take at the configured speed.
#pragma once
#include <string>
#include <vector>

struct BatchEntry {
    std::string path;
    bool exists;
    long long size;
    int minutes, seconds;
    long rate;              // characters per second
};

// An entry for a file of `size` bytes at `speed` bits per second: the estimate uses 90 % of
// the rate.
BatchEntry MakeBatchEntry(const std::string &path, long long size, long speed);

constexpr size_t BatchTextMax = 8191;
// Each path in double quotes, separated and followed by one blank. A path that does not fit
// whole is left out with the ones after it: a cut path would name another file.
std::string BuildBatchText(const std::vector<BatchEntry> &entries);

// One line of the file list window, and its total line.
std::string BatchListLine(const BatchEntry &entry);
std::string BatchTotalLine(const std::vector<BatchEntry> &entries);

// Runs the dialog. true with the batch text when an upload should start.
bool SendBatchDialog(std::string &text);
