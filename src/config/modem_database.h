// The modem database "VR.MDM": one 342-byte record per modem followed by its two texts (the
// modem's permanent initialisation and notes for the user), no header, no count. It is made
// at build time from the readable source data/modems.txt.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char *ModemFileName = "VR.MDM";
inline constexpr size_t ModemRecordSize = 342;
inline constexpr size_t ModemTextMax = 1023;
inline constexpr size_t ModemListMax = 150;

struct ModemEntry {
    std::string name;                 // up to 60 characters
    int32_t speed = 2400;
    int16_t xonXoff = 0, rtsCts = 1, lockedPort = 0;
    std::string init;                 // 60
    std::string dialPrefix, dialPostfix, hangup;   // 31 each
    std::string connect;              // 10
    std::string noConnect[4];         // 20 each
    std::string error;                // 10
    std::string permanentInit;        // lines separated by LF, up to 1023 bytes
    std::string notes;                // up to 1023 bytes
    bool operator==(const ModemEntry &) const = default;
};

// The record and its texts as stored. A string longer than its slot is cut.
std::vector<uint8_t> EncodeModemEntry(const ModemEntry &entry);

// The entries of a whole file. 0, or -1 with `error` when the file ends inside an entry or a
// text is longer than allowed (the entries before it are kept).
int DecodeModemFile(const uint8_t *data, size_t size, std::vector<ModemEntry> &entries,
                    std::string &error);

// Reads and decodes a file; -1 with `error` when it cannot be opened.
int ReadModemFile(const std::string &path, std::vector<ModemEntry> &entries, std::string &error);

// The source form: "[name]" opens an entry, then "key = value" lines (speed, xonxoff, rtscts,
// locked, init, prefix, postfix, hangup, connect, noconnect1-4, error, permanent, notes);
// "\n" in a value is a line feed, "\\" a backslash; '#' starts a comment line. Checks that
// every value fits its slot. 0, or -1 with the line and reason in `error`.
int ParseModemSource(const std::string &text, std::vector<ModemEntry> &entries, std::string &error);
