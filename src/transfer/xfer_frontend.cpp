#include "transfer/xfer_frontend.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <cstring>
#include <mutex>

#include "config/config_record.h"
#include "platform/net/pty_bridge.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/windows.h"
#include "services/gates.h"
#include "services/usage_log.h"
#include "services/working_dir.h"
#include "transfer/ascii_transfer.h"
#include "transfer/protocol_table.h"
#include "transfer/send_batch.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_status.h"

FrontEndSeams XferFrontEndSeams;

namespace {

std::mutex ScriptListLock;
std::string ScriptFileList;

std::string TakeScriptList()
{
    std::lock_guard<std::mutex> lock(ScriptListLock);
    return ScriptFileList;
}

struct MarkerRow {
    const char *marker;
    int code;
};
// Tested in this order: "@YMODEMG" before "@YMODEM", which it contains.
const MarkerRow Markers[] = {
    {"@XMODEM CSUM", 1}, {"@XMODEM CRC", 2}, {"@XMODEM-1K", 3}, {"@YMODEMG", 5}, {"@YMODEM", 4},
    {"@ZMODEM", 0},      {"@ASCII", MARKER_ASCII}, {"@MESSAGE", MARKER_MESSAGE},
};

std::string WithFinalSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The text after a marker and its blank in an expanded command.
std::string AfterMarker(const std::string &expanded)
{
    const size_t blank = expanded.find(' ');
    return blank == std::string::npos ? "" : expanded.substr(blank + 1);
}

// What came in before the program took the line was its protocol's start. Left queued it
// would reach the terminal once the program is done, and a sender's start there would begin
// an automatic download of a transfer that is already over.
void DiscardQueued()
{
    uint8_t sink[256];
    while (ReceivedCount() > 0 && ReadReceived(sink, sizeof sink) > 0) {
    }
}

// A command that is not run: why, in a message and in the usage log.
void Refuse(const std::string &shown, const std::string &logged)
{
    OpenMessageBox("Status", 1, 60);
    ConsolePrintf(" %s", shown.c_str());
    WaitKeyOrTimeout(4);
    CloseMessageBox();
    LogLine("Protocol command refused: %s", logged.c_str());
}

// Runs one command with the line handed over. A program given the line's descriptor expects a
// terminal; where the port is a socket it gets a pty relayed to the socket meanwhile.
// The run's result; -2 when it was refused (said so already).
int RunOneExternal(const char *command, const std::string &files, FileTextKind kind)
{
    SuspendPortReader();
    DiscardQueued();
    std::unique_ptr<PtyBridge> bridge;
    int handle = PortHandle();
    const bool wantsLine = UsesLineHandle(command);
    if (wantsLine && handle >= 0 && !isatty(handle)) {
        bridge = std::make_unique<PtyBridge>(handle);
        handle = bridge->SlaveFd();
    }
    int result = -2;
    std::string expanded;
    if (wantsLine && handle < 0) {
        const char *why = PortHandle() < 0 ? "No open port to hand to the program"
                                           : "No terminal line could be made for the program";
        Refuse(why, why);
    } else if (ExpandCommand(command, files.c_str(), expanded, kind, handle) != 0) {
        const std::string why = "longer than " + std::to_string(ExpandedCommandMax) + " characters";
        Refuse("The command is " + why, why);
    } else {
        ClearWindow();
        result = XferFrontEndSeams.runCommand ? XferFrontEndSeams.runCommand(expanded.c_str()) : -1;
    }
    bridge.reset();
    ResumePortReader();
    return result;
}

// Runs command 1 and command 2 of a row (each when not empty) with the port handed over to
// them. The sum of the run results; -1 when a command could not be run or expanded.
int RunExternal(const char *command1, const char *command2, const std::string &files, FileTextKind kind)
{
    int sum = 0;
    for (const char *command : {command1, command2}) {
        if (!command || !*command)
            continue;
        const int result = RunOneExternal(command, files, kind);
        if (result == -2)
            return -1;
        sum += result;
    }
    if (sum < 0 && XferFrontEndSeams.shellError)
        XferFrontEndSeams.shellError();
    return sum;
}

// The whole screen as the window, cleared in grey on black, for what is not the engine.
void PlainScreen()
{
    SetTextWindow(1, 1, 80, ConsoleRows());
    SetTextAttr(0x07);
    ClearWindow();
}

void RestoreLine()
{
    SleepMs(250);
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
    SetXonXoff(Config.XonXoff);
}

const ProtocolEntry *Row(int row)
{
    if (row < 0 || row >= static_cast<int>(ProtocolRows) || Config.ProtocolTable[row].Name[0] == 0)
        return nullptr;
    return &Config.ProtocolTable[row];
}

std::string Field(const char *slot, size_t n)
{
    return std::string(slot, strnlen(slot, n));
}

}  // namespace

int MarkerOf(const char *command)
{
    for (const MarkerRow &m : Markers)
        if (command && std::strstr(command, m.marker))
            return m.code;
    return MARKER_NONE;
}

void SetScriptFileList(const char *list)
{
    std::lock_guard<std::mutex> lock(ScriptListLock);
    ScriptFileList = list ? list : "";
}

void PlayEndTune()
{
    if (!Config.Music)
        return;
    for (int i = 0; i < 3; ++i) {
        Beep(1000);
        SleepMs(50);
        SleepMs(200);
        SleepMs(100);
    }
}

int ReceiveWithRow(int index)
{
    const ProtocolEntry *row = Row(index);
    if (!row)
        return -1;
    const std::string rowName = Field(row->Name, sizeof row->Name);
    const std::string receive1 = Field(row->ReceiveCommand1, sizeof row->ReceiveCommand1);
    const std::string receive2 = Field(row->ReceiveCommand2, sizeof row->ReceiveCommand2);

    SavedScreen screen;
    SaveScreen(screen);

    std::string name = Field(Config.DownloadDir, sizeof Config.DownloadDir);
    const std::string scriptList = TakeScriptList();
    if (!scriptList.empty()) {
        name = scriptList;
    } else if (row->PromptFlag) {
        name = WithFinalSlash(MakeFullPath(name)) + DefaultFileName();
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
        if (PromptLine(buffer, "Filename to receive", 6) != 0) {
            RestoreScreen(screen);
            return -1;
        }
        name = buffer;
    }
    if (name.size() > 255) {
        // The name buffer of a receive holds 255 characters; a longer list is refused whole.
        OpenMessageBox("Status", 1, 40);
        ConsolePuts(" The file name is too long to receive");
        WaitKeyOrTimeout(4);
        CloseMessageBox();
        RestoreScreen(screen);
        return -1;
    }

    GateHold gates(GATES_ALL);
    TransferPriorities();
    name = MakeFullPath(name);
    const int marker = MarkerOf(receive1.c_str());
    int result;
    if (marker >= 0 && marker < MARKER_ASCII) {
        SetCursorShape(CURSOR_HIDDEN);
        result = XferRunReceive(marker, name.c_str(), rowName.c_str());
        NormalPriorities();
        PlayEndTune();
    } else {
        PlainScreen();
        LogLine("File(s) %s received using %s protocol", name.c_str(), rowName.c_str());
        if (marker == MARKER_ASCII || marker == MARKER_MESSAGE) {
            std::string expanded;
            if (ExpandCommand(receive1.c_str(), name.c_str(), expanded, FILE_TEXT_RAW) == 0)
                AsciiDownload(AfterMarker(expanded).c_str());
            result = 0;
        } else {
            result = RunExternal(receive1.c_str(), receive2.c_str(), name, FILE_TEXT_NAME);
            RestoreLine();
        }
        NormalPriorities();
        PlayEndTune();
        LogLine("%s", result == 0 ? "File(s) received successfully"
                                  : "Error returned from external protocol receiving file(s)");
        XferBegin(XFER_RECEIVING);
    }
    SetCursorShape(NormalCursorShape());
    RestoreScreen(screen);
    return result;
}

int SendWithRow(int index)
{
    const ProtocolEntry *row = Row(index);
    if (!row)
        return -1;
    const std::string rowName = Field(row->Name, sizeof row->Name);
    const std::string send1 = Field(row->SendCommand1, sizeof row->SendCommand1);
    const std::string send2 = Field(row->SendCommand2, sizeof row->SendCommand2);

    SavedScreen screen;
    SaveScreen(screen);
    std::string list = WithFinalSlash(MakeFullPath(Field(Config.UploadDir, sizeof Config.UploadDir))) + DefaultFileName();

    const std::string scriptList = TakeScriptList();
    if (!scriptList.empty()) {
        list = scriptList;
    } else if (send1.find("@YMODEM") != std::string::npos || send1.find("@ZMODEM") != std::string::npos) {
        std::string batch;
        if (!SendBatchDialog(batch)) {
            RestoreScreen(screen);
            return -1;
        }
        list = batch;
    } else {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", list.c_str());
        if (PromptLine(buffer, "Filename to send", 6) != 0) {
            RestoreScreen(screen);
            return -1;
        }
        list = buffer;
    }

    GateHold gates(GATES_ALL);
    TransferPriorities();
    const int marker = MarkerOf(send1.c_str());
    int result;
    if (marker >= 0 && marker < MARKER_ASCII) {
        SetCursorShape(CURSOR_HIDDEN);
        result = XferRunSend(marker, list.c_str(), rowName.c_str());
        NormalPriorities();
        PlayEndTune();
    } else {
        PlainScreen();
        LogLine("File(s) %.80s sent using %s protocol", list.c_str(), rowName.c_str());
        if (marker == MARKER_ASCII || marker == MARKER_MESSAGE) {
            std::string expanded;
            if (ExpandCommand(send1.c_str(), list.c_str(), expanded, FILE_TEXT_RAW) == 0)
                AsciiUpload(AfterMarker(expanded).c_str(), marker == MARKER_MESSAGE);
            result = 0;
        } else {
            result = RunExternal(send1.c_str(), send2.c_str(), list, FILE_TEXT_LIST);
        }
        NormalPriorities();
        PlayEndTune();
        LogLine("%s", result == 0 ? "File(s) sent successfully" : "Error returned from external protocol sending file(s)");
        XferBegin(XFER_SENDING);
    }
    SetCursorShape(NormalCursorShape());
    RestoreScreen(screen);
    return result;
}

// Auto-download. The receive thread's hook only notes the row; the receive itself starts once
// the byte has been shown, outside the terminal's writer lock.
namespace {
char AutoLine[82];
int AutoCount = 0;
std::atomic<int> AutoPending{-1};
constexpr int AutoLineMax = 81;

// The line ends: the first row whose auto-receive text it holds starts its receive.
void CheckAutoLine()
{
    const size_t length = static_cast<size_t>(AutoCount);
    AutoLine[AutoCount] = 0;
    AutoCount = 0;
    if (length == 0)
        return;  // the LF of a CR LF
    // Most lines hold none of the texts' first characters: one pass over the line settles it,
    // instead of a search per row for every line a flood brings.
    uint64_t starts[4] = {};
    for (size_t i = 0; i < ProtocolRows; ++i) {
        const ProtocolEntry &row = Config.ProtocolTable[i];
        const uint8_t first = static_cast<uint8_t>(row.AutoReceive[0]);
        if (row.Name[0] != 0 && first != 0)
            starts[first >> 6] |= uint64_t(1) << (first & 63);
    }
    bool candidate = false;
    for (size_t k = 0; k < length && !candidate; ++k) {
        const uint8_t c = static_cast<uint8_t>(AutoLine[k]);
        candidate = (starts[c >> 6] >> (c & 63)) & 1;
    }
    if (!candidate)
        return;
    for (size_t i = 0; i < ProtocolRows; ++i) {
        const ProtocolEntry &row = Config.ProtocolTable[i];
        if (row.Name[0] == 0 || row.AutoReceive[0] == 0)
            continue;
        const size_t wanted = strnlen(row.AutoReceive, sizeof row.AutoReceive);
        if (wanted <= length && memmem(AutoLine, length, row.AutoReceive, wanted)) {
            AutoPending = static_cast<int>(i);
            break;
        }
    }
}
}  // namespace

int AutoReceiveCheck(int c)
{
    if (c == '\n' || c == '\r' || AutoCount >= AutoLineMax)
        CheckAutoLine();
    else
        AutoLine[AutoCount++] = static_cast<char>(c);
    return c;
}

bool AutoReceiveArmed()
{
    for (size_t i = 0; i < ProtocolRows; ++i) {
        const ProtocolEntry &row = Config.ProtocolTable[i];
        if (row.Name[0] != 0 && row.AutoReceive[0] != 0)
            return true;
    }
    return false;
}

size_t AutoReceiveQuiet()
{
    return AutoCount < AutoLineMax ? static_cast<size_t>(AutoLineMax - AutoCount) : 0;
}

void AutoReceiveRun(const uint8_t *chars, size_t n)
{
    // Never more than AutoReceiveQuiet() allows, so every character fits the line.
    const size_t room = AutoReceiveQuiet();
    if (n > room)
        n = room;
    std::memcpy(AutoLine + AutoCount, chars, n);
    AutoCount += static_cast<int>(n);
}

bool AutoDownloadPending()
{
    return AutoPending.load() >= 0;
}

void RunPendingAutoDownload()
{
    const int row = AutoPending.exchange(-1);
    if (row < 0)
        return;
    GateHold gates(GATES_ALL);
    RefreshDefaultName();
    SleepMs(100);
    (void)ReceiveWithRow(row);
    FlushPort();
}
