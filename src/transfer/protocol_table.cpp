#include "transfer/protocol_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/byte_codec.h"
#include "platform/child_process.h"
#include "platform/file_search.h"
#include "platform/sync.h"
#include "port/comm_port.h"
#include "transfer/xfer_files.h"

void (*ExpandPause)(int ms) = SleepMs;

namespace {

constexpr char ZmodemAutoReceive[] = "\x18" "B00";   // ZDLE B00: a ZRQINIT hex header starts

struct BuiltInRow {
    const char *name;
    char hotKey;
    int prompt;
    const char *marker;
    const char *autoReceive;   // nullptr: the row keeps what it had
};

const BuiltInRow BuiltInRows[] = {
    {"Ascii", 'A', 1, "@ASCII %2", nullptr},
    {"Message", 'M', 1, "@MESSAGE %2", nullptr},
    {"Xmodem", 'X', 1, "@XMODEM CSUM", nullptr},
    {"Xmodem CRC", 'C', 1, "@XMODEM CRC", nullptr},
    {"Xmodem-1k", '1', 1, "@XMODEM-1K", nullptr},
    {"Ymodem batch", 'Y', 0, "@YMODEM", nullptr},
    {"Ymodem-G batch", 'G', 0, "@YMODEMG", nullptr},
    {"Zmodem batch", 'Z', 0, "@ZMODEM", ZmodemAutoReceive},
};

// The rows added below take no hot key of these: each letter of a built-in row reaches the
// built-in protocol from wherever the menu bar is.
// A known external program. The commands are the program's path followed by the tails;
// receiveHead, when given, comes before the path (a program that receives into the current
// directory is started there).
struct ExternalRow {
    const char *programs[4];   // tried in order; the first found makes the row
    const char *name;
    char hotKey;
    int prompt;
    const char *sendTail;
    const char *receiveTail;
    const char *autoReceive;   // nullptr: the row keeps what it had
    const char *receiveHead;
};

const ExternalRow ExternalRows[] = {
    {{"bimenu.com"}, "BiModem", 'B', 0, " /B%1 /L%0", " /B%1 /L%0", "", nullptr},
    {{"puma.exe"}, "Puma", 'P', 0, " P%0 S%1 S %2", " P%0 S%1 R %2\\", "\x16" "Puma" "\x16", nullptr},
    {{"punter.exe"}, "pUnter", 'U', 0, " S P%0 B%1 %2", " R P%0 B%1 %2", nullptr, nullptr},
    {{"lynx.exe"}, "Lynx", 'L', 0, " S /%1 /%0 %2", " R /%1 /%0 %2", nullptr, nullptr},
    {{"lynx.exe"}, "Lynx Resume", 'L', 0, " S /R /%1 /%0 %2", " R /R /%1 /%0 %2", nullptr, nullptr},
    {{"mpt.exe"}, "MPt", 't', 0, " P%0 S%1 S %2", " P%0 S%1 R %2\\", "\x16" "MPt " "\x16", nullptr},
    {{"jmodem.com", "jmodem.exe"}, "Jmodem", 'J', 1, " S%0 %2", " R%0 %2", nullptr, nullptr},
    {{"szmodem.exe"}, "Super zmodem batch", 'S', 0, " port %0 speed %1 sz -m %2", " port %0 speed %1 rz -m %2", nullptr, nullptr},
    {{"m2zmodem.exe"}, "M2Zmodem", '2', 0, " -u %3 -h -s %2", " -u %3 -h -r %2 -ren", nullptr, nullptr},
    {{"m2zmodem.exe"}, "M2Zmodem Resume", 'R', 0, " -u %3 -h -s %2", " -u %3 -h -r %2 -res", nullptr, nullptr},
    // C-Kermit takes an open line's descriptor number after -l (a terminal's: the pipe port
    // hands it a pty). It receives into the current directory.
    {{"ckoker32.exe", "ckermit.exe", "kermit", "ckermit"}, "CKermit", 'K', 0, " -l %3 -s %2", " -l %3 -r", nullptr, "cd %2 && "},
    {{"ckoker32.exe", "ckermit.exe", "kermit", "ckermit"}, "CKermit Prompt", 'P', 0, " -l %3", " -l %3", nullptr, "cd %2 && "},
    {{"ckoker32.exe", "ckermit.exe", "kermit", "ckermit"}, "CKermit Server", 'S', 0, " -l %3 -x", " -l %3 -x", nullptr, "cd %2 && "},
    {{"clink2.exe"}, "SEALink", 'L', 0, " /P%0 /B%1 S %2", " /P%0 /B%1 R %2", nullptr, nullptr},
    {{"cexyz2.exe"}, "ZedZap", 'e', 0, " /P%3 /Szap %2", " /P%3 /Rzap %2", nullptr, nullptr},
    // lrzsz on the line the program has open: the child inherits its descriptor as %3.
    // The receivers write into the current directory, so they start in the download directory.
    {{"sz"}, "Zmodem rz/sz", 'r', 0, " %2 <&%3 >&%3", " <&%3 >&%3", nullptr, "cd %2 && "},
    {{"sb"}, "Ymodem rb/sb", 'b', 0, " %2 <&%3 >&%3", " <&%3 >&%3", nullptr, "cd %2 && "},
    // rx takes no name from the sender, and the one the user typed is a full path, which its
    // restricted mode would refuse.
    {{"sx"}, "Xmodem rx/sx", 'd', 1, " %2 <&%3 >&%3", " -c -U %2 <&%3 >&%3", nullptr, nullptr},
};

// The lrzsz receivers are separate programs beside their senders.
const char *ReceiverOf(const char *program)
{
    if (std::strcmp(program, "sz") == 0)
        return "rz";
    if (std::strcmp(program, "sb") == 0)
        return "rb";
    if (std::strcmp(program, "sx") == 0)
        return "rx";
    return nullptr;
}

void PutRow(const char *name, char hotKey, int prompt, const std::string &send, const std::string &receive,
            const char *autoReceive)
{
    ProtocolEntry &row = Config.ProtocolTable[FirstFreeRow()];
    SetSlot(row.Name, name);
    row.HotKey = hotKey;
    row.PromptFlag = static_cast<int16_t>(prompt);
    if (autoReceive)
        SetSlot(row.AutoReceive, autoReceive);
    SetSlot(row.SendCommand1, send.c_str());
    SetSlot(row.SendCommand2, "");
    SetSlot(row.ReceiveCommand1, receive.c_str());
    SetSlot(row.ReceiveCommand2, "");
}

void RegisterExternal(const ExternalRow &r)
{
    if (ProtocolExists(r.name))
        return;
    for (const char *program : r.programs) {
        if (!program)
            break;
        const std::string path = FindProtocolProgram(program);
        if (path.empty())
            continue;
        std::string receivePath = path;
        if (const char *receiver = ReceiverOf(program)) {
            receivePath = FindProtocolProgram(receiver);
            if (receivePath.empty())
                continue;
        }
        const std::string receive = std::string(r.receiveHead ? r.receiveHead : "") + receivePath + r.receiveTail;
        PutRow(r.name, r.hotKey, r.prompt, path + r.sendTail, receive, r.autoReceive);
        return;
    }
}

// One line of a definition file, without its line end; empty at the end of the file.
std::string ReadDefinitionLine(FILE *f, size_t longest)
{
    char buf[128];
    if (!std::fgets(buf, static_cast<int>(longest + 2 < sizeof buf ? longest + 2 : sizeof buf), f))
        return "";
    std::string line = buf;
    if (line.empty() || line.back() != '\n') {
        // A longer line: the rest of it is not a line of its own.
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

void ReadDefinitionFile(const std::string &file)
{
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f)
        return;
    const std::string name = ReadDefinitionLine(f, 80);
    const std::string program = ReadDefinitionLine(f, 30);
    const std::string hotKey = ReadDefinitionLine(f, 80);
    const std::string prompt = ReadDefinitionLine(f, 80);
    const std::string sendArgs = ReadDefinitionLine(f, 80);
    const std::string receiveArgs = ReadDefinitionLine(f, 80);
    const std::string autoReceive = ReadDefinitionLine(f, 80);
    std::fclose(f);
    if (name.empty() || program.empty())
        return;
    const std::string path = FindProtocolProgram(program.c_str());
    if (path.empty() || ProtocolExists(std::string(name, 0, 20).c_str()))
        return;
    PutRow(name.c_str(), hotKey.empty() ? 0 : hotKey[0], std::atoi(prompt.c_str()), path + " " + sendArgs,
           path + " " + receiveArgs, autoReceive.c_str());
}

}  // namespace

bool IsBuiltInRow(const ProtocolEntry &row)
{
    return row.Name[0] != 0 && row.SendCommand1[0] == '@';
}

char MenuHotKey(int index)
{
    const ProtocolEntry &row = Config.ProtocolTable[index];
    if (row.HotKey == 0 || IsBuiltInRow(row))
        return row.HotKey;
    const int wanted = std::toupper(static_cast<unsigned char>(row.HotKey));
    for (const ProtocolEntry &other : Config.ProtocolTable)
        if (IsBuiltInRow(other) && std::toupper(static_cast<unsigned char>(other.HotKey)) == wanted)
            return 0;
    return row.HotKey;
}

int FirstFreeRow()
{
    for (size_t i = 0; i < ProtocolRows; ++i)
        if (Config.ProtocolTable[i].Name[0] == 0)
            return static_cast<int>(i);
    return static_cast<int>(ProtocolRows) - 1;
}

bool ProtocolExists(const char *name)
{
    for (const ProtocolEntry &row : Config.ProtocolTable)
        if (row.Name[0] != 0 && std::strncmp(row.Name, name, sizeof row.Name) == 0)
            return true;
    return false;
}

std::string FindProtocolProgram(const char *name)
{
    if (!name || !*name)
        return "";
    const std::string given = name;
    // A name without a directory runs from the current directory only when it says so.
    if (IsNormalFile(name))
        return given.find('/') == std::string::npos ? "./" + given : given;
    for (const std::string dir : {"./protocol/", "/protocol/"})
        if (IsNormalFile((dir + given).c_str()))
            return dir + given;
    if (given.find('/') != std::string::npos)
        return "";
    for (const std::string &dir : SearchPathDirectories()) {
        const std::string path = dir + "/" + given;
        if (IsNormalFile(path.c_str(), true))
            return path;
    }
    return "";
}

void RegisterProtocols()
{
    for (const BuiltInRow &r : BuiltInRows) {
        if (ProtocolExists(r.name))
            continue;
        PutRow(r.name, r.hotKey, r.prompt, r.marker, r.marker, r.autoReceive);
    }
    for (const ExternalRow &r : ExternalRows)
        RegisterExternal(r);
    for (const FoundFile &f : MatchFiles("", "*.EXT", true))
        ReadDefinitionFile(f.name);
}

// The file text as shell words.
static std::string QuotedFileText(const char *fileText, FileTextKind kind)
{
    if (!fileText || !*fileText)
        return "";
    if (kind == FILE_TEXT_RAW)
        return fileText;
    if (kind == FILE_TEXT_NAME)
        return ShellQuote(fileText);
    std::string words;
    for (const std::string &name : SplitSendList(fileText))
        words += (words.empty() ? "" : " ") + ShellQuote(name.c_str());
    return words;
}

bool UsesLineHandle(const char *commandTemplate)
{
    return commandTemplate && std::strstr(commandTemplate, "%3") != nullptr;
}

int ExpandCommand(const char *commandTemplate, const char *fileText, std::string &out, FileTextKind kind,
                  int lineHandle)
{
    out = commandTemplate ? commandTemplate : "";
    const std::string file = QuotedFileText(fileText, kind);
    size_t at = 0;
    while ((at = out.find('%', at)) != std::string::npos) {
        if (out.size() > ExpandedCommandMax)
            break;
        const char which = at + 1 < out.size() ? out[at + 1] : 0;
        std::string value;
        switch (which) {
        case '0': value = std::to_string(Config.Port); break;
        case '1': value = std::to_string(Config.Speed); ExpandPause(1000); break;
        case '2': value = file; break;
        case '3': {
            const int handle = lineHandle == -2 ? PortHandle() : lineHandle;
            if (handle >= 0)
                value = std::to_string(handle);
            break;
        }
        default: ++at; continue;
        }
        out.replace(at, 2, value);
        ++at;
    }
    if (out.size() > ExpandedCommandMax) {
        out.clear();
        return -1;
    }
    return 0;
}
