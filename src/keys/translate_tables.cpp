/*
 * Keeps the two translate tables in memory and moves them to and from XlateFile, a 1024-byte file
 * holding the input entries and then the output entries. Loading reads the whole file but fills
 * only the requested table. A missing file is first created with identity tables, while a file
 * that cannot be used leaves that table as the identity and is left alone. Saving reads the file
 * again so the other half is kept, or writes both halves from memory when it cannot be read.
 * Problem holds the reason for the last failure.
 */
#include "keys/translate_tables.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "config/file_names.h"

namespace {

constexpr TranslateTable IdentityTable()
{
    TranslateTable t{};
    for (int i = 0; i < TranslateTableSize; i++)
        t[i] = static_cast<uint16_t>(i);
    return t;
}

std::string Problem;

std::string XlatePath()
{
    // The name slot need not be terminated, so strnlen keeps the read inside it.
    return ResolveNoCase(std::string(Config.XlateFile, strnlen(Config.XlateFile, sizeof Config.XlateFile)));
}

// The file's bytes: 0 when it holds exactly the two tables, 1 when it is missing, -1 otherwise
// (Problem says why).
int ReadFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    long long size = 0;
    if (ReadRegularFile(path, XLT_SIZE, bytes, &size) != 0) {
        if (errno == ENOENT)
            return 1;
        Problem = errno == EISDIR || errno == EINVAL ? path + " is not a file"
                                                     : path + ": " + std::strerror(errno);
        return -1;
    }
    // A file of the wrong length is refused, giving for example "<path>: 1000 bytes, not 1024".
    if (size != static_cast<long long>(XLT_SIZE)) {
        Problem = path + ": " + std::to_string(size) + " bytes, not " + std::to_string(XLT_SIZE);
        return -1;
    }
    // The size was right but fewer bytes came back.
    if (bytes.size() != XLT_SIZE) {
        Problem = path + ": cannot read all of it";
        return -1;
    }
    return 0;
}

TranslateTable &TableOf(int which)
{
    return which == TRANSLATE_OUTPUT ? OutputTranslateTable : InputTranslateTable;
}

} // namespace

// Both tables are the identity until a translate file is loaded.
TranslateTable InputTranslateTable = IdentityTable();
TranslateTable OutputTranslateTable = IdentityTable();

int TranslateInput(int c)
{
    // Only the low byte of c picks the entry, so c = 0x141 reads entry 0x41. The result is cut to
    // a byte as well.
    return InputTranslateTable[c & 0xFF] & 0xFF;
}

int OutputTranslate(int c)
{
    // The full 16-bit entry is returned, so the caller can tell 0 from a byte to send.
    return OutputTranslateTable[c & 0xFF];
}

const std::string &TranslateProblem()
{
    return Problem;
}

void EncodeTranslateFile(const TranslateTable &input, const TranslateTable &output, uint8_t *out)
{
    for (int i = 0; i < TranslateTableSize; i++) {
        PutI16(out + XLT_INPUT + 2 * i, static_cast<int16_t>(input[i]));
        PutI16(out + XLT_OUTPUT + 2 * i, static_cast<int16_t>(output[i]));
    }
}

void DecodeTranslateTable(TranslateTable &table, const uint8_t *half)
{
    for (int i = 0; i < TranslateTableSize; i++)
        table[i] = static_cast<uint16_t>(GetI16(half + 2 * i));
}

void LoadTranslateTable(int which)
{
    Problem.clear();
    TranslateTable &table = TableOf(which);
    const std::string path = XlatePath();
    std::vector<uint8_t> bytes;
    int status = ReadFile(path, bytes);
    if (status == 1) {
        // The default file: identity, with the backspace key as the setting has it.
        TranslateTable output = IdentityTable();
        // The default file's backspace entry follows the setting: 127 when backspace is DEL, 8
        // otherwise.
        output[8] = Config.BackspaceIsDel ? 127 : 8;
        bytes.assign(XLT_SIZE, 0);
        EncodeTranslateFile(IdentityTable(), output, bytes.data());
        std::string error;
        // A file that appeared after the read (EEXIST) is not reported. In every case the table is
        // then decoded from the default bytes built here.
        if (CreateNewFile(path, bytes.data(), bytes.size(), error) != 0 && errno != EEXIST)
            Problem = "Sorry: Could not open " + path + " translate table file for writing (" + error + ")";
        status = 0;
    }
    if (status != 0) {
        table = IdentityTable();
        if (which == TRANSLATE_OUTPUT)
            table[8] = Config.BackspaceIsDel ? 127 : 8;
        // Appended to the reason ReadFile left in Problem.
        Problem += "; the identity table is used and the file is kept until a table is saved";
        return;
    }
    DecodeTranslateTable(table, bytes.data() + (which == TRANSLATE_OUTPUT ? XLT_OUTPUT : XLT_INPUT));
    if (which == TRANSLATE_OUTPUT)
        Config.BackspaceIsDel = table[8] == 127 ? 1 : 0;
}

int SaveTranslateTable(int which)
{
    Problem.clear();
    const std::string path = XlatePath();
    std::vector<uint8_t> bytes;
    // When the file is missing or unusable, both halves come from memory, so the table not being
    // saved is written as it stands in memory.
    if (ReadFile(path, bytes) != 0) {
        bytes.assign(XLT_SIZE, 0);
        EncodeTranslateFile(InputTranslateTable, OutputTranslateTable, bytes.data());
    } else {
        const TranslateTable &table = TableOf(which);
        uint8_t *half = bytes.data() + (which == TRANSLATE_OUTPUT ? XLT_OUTPUT : XLT_INPUT);
        for (int i = 0; i < TranslateTableSize; i++)
            PutI16(half + 2 * i, static_cast<int16_t>(table[i]));
    }
    // Cleared again because ReadFile may have left a reason for a file that is now being replaced.
    Problem.clear();
    std::string error;
    if (ReplaceFile(path, bytes.data(), bytes.size(), error) != 0) {
        Problem = error;
        return -1;
    }
    return 0;
}
