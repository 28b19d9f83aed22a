#include "keys/translate_tables.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    return ResolveNoCase(std::string(Config.XlateFile, strnlen(Config.XlateFile, sizeof Config.XlateFile)));
}

// The file's bytes: 0 when it holds exactly the two tables, 1 when it is missing, -1 otherwise
// (Problem says why).
int ReadFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return 1;
        Problem = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(XLT_SIZE)) {
        const long long size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
        ::close(fd);
        Problem = path + (size < 0 ? std::string(" is not a file")
                                   : ": " + std::to_string(size) + " bytes, not " +
                                         std::to_string(XLT_SIZE));
        return -1;
    }
    bytes.assign(XLT_SIZE, 0);
    size_t got = 0;
    while (got < XLT_SIZE) {
        const ssize_t n = ::read(fd, bytes.data() + got, XLT_SIZE - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != XLT_SIZE) {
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
    return InputTranslateTable[c & 0xFF] & 0xFF;
}

int OutputTranslate(int c)
{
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
        output[8] = Config.BackspaceIsDel ? 127 : 8;
        bytes.assign(XLT_SIZE, 0);
        EncodeTranslateFile(IdentityTable(), output, bytes.data());
        std::string error;
        if (CreateNewFile(path, bytes.data(), bytes.size(), error) != 0 && errno != EEXIST)
            Problem = "Sorry: Could not open " + path + " translate table file for writing (" + error + ")";
        status = 0;
    }
    if (status != 0) {
        table = IdentityTable();
        if (which == TRANSLATE_OUTPUT)
            table[8] = Config.BackspaceIsDel ? 127 : 8;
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
    if (ReadFile(path, bytes) != 0) {
        bytes.assign(XLT_SIZE, 0);
        EncodeTranslateFile(InputTranslateTable, OutputTranslateTable, bytes.data());
    } else {
        const TranslateTable &table = TableOf(which);
        uint8_t *half = bytes.data() + (which == TRANSLATE_OUTPUT ? XLT_OUTPUT : XLT_INPUT);
        for (int i = 0; i < TranslateTableSize; i++)
            PutI16(half + 2 * i, static_cast<int16_t>(table[i]));
    }
    Problem.clear();
    std::string error;
    if (ReplaceFile(path, bytes.data(), bytes.size(), error) != 0) {
        Problem = error;
        return -1;
    }
    return 0;
}
