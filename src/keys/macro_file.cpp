/*
 * Loads, creates and saves the macro file, a run of fixed MR_SIZE-byte records that fill
 * MacroTable, and keeps the help file in step with it. LoadMacros makes a new file from a key set
 * when none exists, and falls back to the default key set when the file cannot be read or has a
 * bad size. It then checks the help file against the table. Problem carries the message for the
 * last load or failed save. TableIsStandIn marks a table that must not be written over the file at
 * exit, and a successful save clears it.
 */
#include "keys/macro_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "config/file_names.h"
#include "keys/help_file.h"
#include "keys/key_list.h"
#include "keys/key_sets.h"
#include "keys/macro_table.h"

namespace {

// LoadMacros clears Problem at its start, and SaveMacros sets it only when it fails.
std::string Problem;
// The table stands in for a file it did not come from; the exit save leaves the file alone.
bool TableIsStandIn = false;

std::string MacroPath()
{
    return ResolveNoCase(std::string(Config.MacroFile, strnlen(Config.MacroFile, sizeof Config.MacroFile)));
}

// Reads a whole regular file; -1 with errno when it cannot.
int ReadWhole(const std::string &path, std::vector<uint8_t> &bytes)
{
    return ReadRegularFile(path, SIZE_MAX, bytes);
}

void UseDefaults(const std::string &why)
{
    Problem = why + "; the " + KeySetNames[FirstStartKeySet] +
              " key set is used and the file is kept until the macros are saved";
    // If KEYLIST cannot be read, the table is left empty.
    if (FillFromKeySet(FirstStartKeySet) != 0)
        MacroCount = 0;
    TableIsStandIn = true;
    KeepHelpInMemory();
}

} // namespace

const std::string &MacroProblem()
{
    return Problem;
}

int FillFromKeySet(int set)
{
    KeyList list;
    if (ReadKeyList(list) != 0)
        return -1;
    // Records are filled in KEYLIST order up to MacroTableSize, and later keys are dropped. Each
    // record is zeroed first, so unused bytes of the name and text are 0.
    int n = 0;
    for (const KeyListEntry &k : list.keys) {
        if (n == MacroTableSize)
            break;
        MacroRecord &m = MacroTable[n++];
        std::memset(&m, 0, sizeof m);
        SetSlot(m.name, k.name.c_str());
        SetSlot(m.text, KeySetText(k.code, set));
        m.keyCode = k.code;
    }
    MacroCount = n;
    return 0;
}

MacroLoad MakeMacroFile(int set)
{
    KeyList list;
    // KEYLIST is read here for its problem message and read again inside FillFromKeySet.
    if (ReadKeyList(list) != 0) {
        Problem = "Sorry: File KEYLIST could not be opened.";
        return MACROS_FATAL;
    }
    if (FillFromKeySet(set) != 0) {
        Problem = "Sorry: File KEYLIST could not be opened.";
        return MACROS_FATAL;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(MacroCount) * MR_SIZE);
    for (int i = 0; i < MacroCount; i++)
        EncodeMacroRecord(MacroTable[i], bytes.data() + i * MR_SIZE);
    std::string error;
    if (CreateNewFile(MacroPath(), bytes.data(), bytes.size(), error) != 0) {
        Problem = "Sorry: Could not open " + MacroPath() + " macro file for writing (" + error + ")";
        TableIsStandIn = true;
        KeepHelpInMemory();
        return MACROS_DEFAULTS;
    }
    TableIsStandIn = false;
    // Bad KEYLIST lines become the message of an otherwise successful creation.
    Problem = KeyListProblem(list);
    if (MakeHelpFile() != 0)
        KeepHelpInMemory();
    return MACROS_MADE;
}

MacroLoad LoadMacros(int (*chooseSet)())
{
    Problem.clear();
    TableIsStandIn = false;
    const std::string path = MacroPath();
    // A missing file leads to creating one, with the set from chooseSet when one is given,
    // otherwise FirstStartKeySet.
    if (!ExistsNoCase(path))
        return MakeMacroFile(chooseSet ? chooseSet() : FirstStartKeySet);
    std::vector<uint8_t> bytes;
    if (ReadWhole(path, bytes) != 0) {
        UseDefaults(path + ": " + std::strerror(errno));
        return MACROS_DEFAULTS;
    }
    if (bytes.empty()) {
        UseDefaults(path + " is empty");
        return MACROS_DEFAULTS;
    }
    // A size that is not a whole number of records is refused as a whole: three records plus one
    // stray byte decode nothing.
    if (bytes.size() % MR_SIZE != 0) {
        UseDefaults(path + ": " + std::to_string(bytes.size()) +
                    " bytes is not a whole number of " + std::to_string(MR_SIZE) +
                    "-byte macro records");
        return MACROS_DEFAULTS;
    }
    const size_t records = bytes.size() / MR_SIZE;
    // Only the first MacroTableSize records are decoded.
    const int n = records < static_cast<size_t>(MacroTableSize) ? static_cast<int>(records) : MacroTableSize;
    for (int i = 0; i < n; i++)
        DecodeMacroRecord(MacroTable[i], bytes.data() + i * MR_SIZE);
    MacroCount = n;
    if (records > static_cast<size_t>(MacroTableSize)) {
        // Saving would drop the records the table cannot hold.
        Problem = path + ": " + std::to_string(records) + " macros; the first " +
                  std::to_string(MacroTableSize) + " are used and the file is kept as it is";
        TableIsStandIn = true;
    }
    // A missing help file is simply written. An existing one that differs is left on disk and
    // reported, and names then come from the table.
    if (!HelpFileMatchesMacros()) {
        const std::string help = HelpFileName();
        if (!ExistsNoCase(help)) {
            if (MakeHelpFile() != 0)
                KeepHelpInMemory();
        } else {
            if (!Problem.empty())
                Problem += "; ";
            Problem += help + " does not match the macro file (another version?); key names come "
                              "from the macros until the help file is made again";
            KeepHelpInMemory();
        }
    }
    // Any problem, even extra records or a help mismatch, makes the result MACROS_DEFAULTS
    // although the table came from the file.
    return Problem.empty() ? MACROS_LOADED : MACROS_DEFAULTS;
}

int SaveMacros()
{
    std::vector<uint8_t> bytes(static_cast<size_t>(MacroCount) * MR_SIZE);
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++)
        EncodeMacroRecord(MacroTable[i], bytes.data() + i * MR_SIZE);
    std::string error;
    if (ReplaceFile(MacroPath(), bytes.data(), bytes.size(), error) != 0) {
        Problem = error;
        return -1;
    }
    TableIsStandIn = false;
    return 0;
}

int SaveMacrosAtExit()
{
    if (TableIsStandIn || MacroCount == 0)
        return 0;
    return SaveMacros();
}

void ApplyKeySet(int set)
{
    for (int i = 0; i < MacroCount && i < MacroTableSize; i++)
        SetSlot(MacroTable[i].text, KeySetText(MacroTable[i].keyCode, set));
    if (MakeHelpFile() != 0)
        KeepHelpInMemory();
}
