/*
 * Implements the script functions the REXX interpreter calls. Each handler checks its argument
 * count, does its work through the terminal, the port or the session seams, and hands back a
 * string through Result, which also passes a pending halt on to the interpreter. Keyboard and port
 * input are polled in GetKeyFrom and GetStringFrom; the shared ScriptState time-out bounds these
 * waits and a halt ends them early. ScriptState is changed by SetVR through the variable table and
 * carries the time-out, echo and local-only switches and the selected dialer entry from one call
 * to the next.
 */
#include "script/script_functions.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <thread>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "emulation/terminal_message.h"
#include "platform/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/term_screen.h"
#include "scrollback/capture.h"
#include "script/rexx_host.h"
#include "script/script_seams.h"
#include "script/script_vars.h"
#include "services/gates.h"
#include "services/program_end.h"
#include "services/usage_log.h"
#include "transfer/xfer_frontend.h"
#include "transfer/xfer_status.h"

// The one state object read by every handler and changed by the variable setters; its fields are
// atomics, so each read is a single load.
ScriptStateSet ScriptState;

namespace {

// Any nonzero return is REXX error 40, "incorrect call to routine".
constexpr APIRET BadCall = 40;
// Every string result and every GetStr input is held to ResultSize - 1 = 255 characters.
constexpr int ResultSize = 256;

// A null strptr marks an omitted argument and reads as an empty string; strlength is used rather
// than a terminator, so embedded NULs are kept.
std::string Arg(const RXSTRING *argv, ULONG i)
{
    const RXSTRING &a = argv[i];
    return a.strptr ? std::string(a.strptr, a.strlength) : std::string();
}

// Cuts text to 255 characters and reuses the interpreter's result buffer when it already holds at
// least that many, else allocates n + 1 bytes with RexxAllocateMemory. The halt check runs here,
// so every handler that returns through Result passes a pending halt on before control goes back
// to the script.
APIRET Result(PRXSTRING ret, const std::string &text)
{
    const size_t n = text.size() < ResultSize - 1 ? text.size() : ResultSize - 1;
    if (ret->strptr == nullptr || ret->strlength < n) {
        ret->strptr = static_cast<char *>(RexxAllocateMemory(n + 1));
        if (!ret->strptr)
            return BadCall;
    }
    std::memcpy(ret->strptr, text.data(), n);
    ret->strlength = n;
    ScriptCheckHalt();
    return 0;
}

// Shows text like received text: interpreted by the emulation, recorded for the scroll-back.
void Display(const std::string &text)
{
    // EmulateText takes a C string, so each NUL in text ends the current piece and starts a new
    // one, and the NUL itself is not shown: for "ab\0c" EmulateText gets "ab" and then "c".
    std::string piece;
    for (char c : text) {
        if (c == 0) {
            EmulateText(piece.c_str());
            piece.clear();
            continue;
        }
        piece += c;
    }
    EmulateText(piece.c_str());
}

bool TimedOut(std::time_t start)
{
    // With a limit of 60 and start at t, the wait ends once the clock reads t + 61, because the
    // difference must exceed the limit; a limit of 0 never times out.
    const int limit = ScriptState.timeout.load();
    return limit != 0 && std::time(nullptr) - start > limit;
}

// A key from the local keyboard (0), the remote side (1) or either (2); 0 on time-out or halt.
// *typed says whether it came from the local keyboard.
int GetKeyFrom(int source, bool *typed = nullptr)
{
    // Local-only mode forces every read to the keyboard, whatever source the caller asked for.
    if (ScriptState.localOnly.load())
        source = 0;
    const std::time_t start = std::time(nullptr);
    for (;;) {
        int key = 0;
        // Source 1 skips the keyboard. A 0 from GetKey marks an extended key, whose scan code is
        // read and dropped, so such a key gives no result and the loop goes on.
        if (source != 1 && PeekKeyCode() != 0) {
            key = GetKey();
            if (key == 0) {
                (void)GetKey();  // the scan code of an extended key
            }
        }
        if (typed)
            *typed = key != 0;
        // The port is read only when no local key came in this pass, so under source 2 the
        // keyboard comes first; a received byte of 0 counts as nothing received.
        if (key == 0 && source != 0 && PollReceived())
            key = ReceiveByte();
        // With echo back on, a key is sent to the port whenever the remote side is a source,
        // including one typed locally under source 2.
        if (key != 0 && ScriptState.echoBack.load() && source != 0)
            SendByte(static_cast<uint8_t>(key));
        // Time-out and halt are checked after reading, so a key read in the pass where either
        // occurs is not returned.
        if (TimedOut(start) || ScriptHalting())
            return 0;
        if (key != 0) {
            Display(std::string(1, static_cast<char>(key)));
            return key;
        }
        // Polls every 20 ms while nothing has arrived.
        SleepMs(20);
    }
}

void SendAndShow(const std::string &text)
{
    for (char c : text)
        SendByte(static_cast<uint8_t>(c));
    Display(text);
}

std::string GetStringFrom(int source, std::string text, size_t maximum)
{
    if (ScriptState.localOnly.load())
        source = 0;
    // Both the maximum and the starting text are cut to 255, so the 256-byte local buffer always
    // keeps its terminator.
    if (maximum > ResultSize - 1)
        maximum = ResultSize - 1;
    if (text.size() > maximum)
        text.resize(maximum);
    if (source == 0) {
        char buffer[ResultSize] = {};
        std::memcpy(buffer, text.data(), text.size());
        static const int noKeys[] = {KeyListEnd};
        static const int exitChars[] = {13, 27, KeyListEnd};
        // The local form edits the buffer in place and ends on Enter (13) or Escape (27); the
        // buffer is returned whichever key ended it.
        EditLine(buffer, static_cast<int>(maximum), static_cast<int>(maximum) + 1, noKeys, noKeys,
                 exitChars, 0);
        return buffer;
    }
    // The remote form first sends and shows the starting text, so the remote side sees it as if
    // already typed.
    SendAndShow(text);
    for (;;) {
        bool typed = false;
        const int key = GetKeyFrom(source, &typed);
        // A halt returns the text so far, while a time-out returns the literal "TIMEOUT" in place
        // of the partial text.
        if (ScriptHalting())
            return text;
        if (key == 0)
            return "TIMEOUT";
        // Escape typed here ends the input as it does the local form's; one from the remote side
        // is a character like any other.
        if (key == 13 || (key == 27 && typed))
            return text;
        // GetKeyFrom has already shown and possibly echoed the backspace, which moved the cursor
        // back. " \b" then blanks the removed character, and on empty text a single space covers
        // the step back.
        if (key == 8) {
            if (!text.empty()) {
                text.pop_back();
                SendAndShow(" \b");
            } else {
                SendAndShow(" ");
            }
        } else if (text.size() < maximum) {
            text += static_cast<char>(key);
        } else {
            // A character past the maximum has already been shown, so "\b \b" erases it again and
            // it is not kept.
            SendAndShow("\b \b");
        }
    }
}

// Sleeps ms in short steps, ending early on a halt.
void ScriptSleep(long ms)
{
    // Steps of at most 50 ms keep a halt from waiting long: 120 ms sleeps 50, 50, then 20. Zero or
    // a negative value does not sleep.
    while (ms > 0 && !ScriptHalting()) {
        const int step = ms > 50 ? 50 : static_cast<int>(ms);
        SleepMs(step);
        ms -= step;
    }
}

// Every handler has the REXX external function signature; the routine name and queue name
// parameters are unused.
#define SCRIPT_FN(fn) \
    APIRET APIENTRY fn(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret)

SCRIPT_FN(DispVR)
{
    if (argc != 1)
        return BadCall;
    Display(ExpandCarets(Arg(argv, 0)));
    return Result(ret, "");
}

SCRIPT_FN(SendVR)
{
    if (argc != 1)
        return BadCall;
    // In local-only mode the text is not sent, and the call still returns an empty result.
    if (!ScriptState.localOnly.load())
        ScriptSend(ExpandCarets(Arg(argv, 0)));
    return Result(ret, "");
}

SCRIPT_FN(DiseVR)
{
    if (argc != 1)
        return BadCall;
    const std::string text = ExpandCarets(Arg(argv, 0));
    Display(text);
    if (!ScriptState.localOnly.load())
        ScriptSend(text);
    return Result(ret, "");
}

SCRIPT_FN(FindVR)
{
    // Needs 1 to 10 strings and a findText seam. Each argument is cut to 80 characters before
    // caret expansion, and expansion never lengthens text.
    if (argc < 1 || argc > 10 || !ScriptSeams.findText)
        return BadCall;
    std::string stored[10];
    const char *strings[10];
    for (ULONG i = 0; i < argc; ++i) {
        stored[i] = ExpandCarets(Arg(argv, i).substr(0, 80));
        strings[i] = stored[i].c_str();
    }
    const int found = ScriptSeams.findText(strings, static_cast<int>(argc), ScriptState.timeout.load());
    // The result is the expanded form of the string seen, not the raw argument, or "TIMEOUT" when
    // findText returns a negative index.
    return Result(ret, found >= 0 ? stored[found] : std::string("TIMEOUT"));
}

APIRET KeyResult(ULONG argc, PRXSTRING ret, int source)
{
    if (argc != 0)
        return BadCall;
    // A time-out or halt gives a one-character result holding NUL, because GetKeyFrom then returns
    // 0.
    return Result(ret, std::string(1, static_cast<char>(GetKeyFrom(source))));
}

SCRIPT_FN(GetKeyVR) { return KeyResult(argc, ret, 2); }
SCRIPT_FN(GetKeyLocalVR) { return KeyResult(argc, ret, 0); }
SCRIPT_FN(GetKeyRemoteVR) { return KeyResult(argc, ret, 1); }

APIRET StringResult(ULONG argc, PRXSTRING argv, PRXSTRING ret, int source)
{
    if (argc > 2)
        return BadCall;
    const std::string initial = argc >= 1 ? Arg(argv, 0) : "";
    // Without a second argument the maximum is 78; a negative one becomes 0, and GetStringFrom
    // caps anything above 255.
    long maximum = argc >= 2 ? LeadingNumber(Arg(argv, 1)) : 78;
    if (maximum < 0)
        maximum = 0;
    return Result(ret, GetStringFrom(source, initial, static_cast<size_t>(maximum)));
}

SCRIPT_FN(GetStrVR) { return StringResult(argc, argv, ret, 2); }
SCRIPT_FN(GetStrLocalVR) { return StringResult(argc, argv, ret, 0); }
SCRIPT_FN(GetStrRemoteVR) { return StringResult(argc, argv, ret, 1); }

SCRIPT_FN(DialVR)
{
    if (argc != 1 || !ScriptSeams.dialer)
        return BadCall;
    // If the dialer leaves a script name in PendingScript, RequestFollowUp queues it to run after
    // the current script ends.
    ScriptSeams.dialer(Arg(argv, 0).c_str());
    // The entry's script runs next, once this one has stopped.
    if (PendingScript[0] != 0)
        RequestFollowUp();
    return Result(ret, "");
}

SCRIPT_FN(ClrscrVR)
{
    if (argc != 0)
        return BadCall;
    TermClear();
    return Result(ret, "");
}

int ProtocolRowOf(const std::string &letter)
{
    if (letter.empty())
        return -1;
    // Only the first character counts, compared without case. The first row whose HotKey matches
    // wins, and no match gives -1.
    const int want = std::toupper(static_cast<unsigned char>(letter[0]));
    for (size_t row = 0; row < ProtocolRows; ++row)
        if (std::toupper(static_cast<unsigned char>(Config.ProtocolTable[row].HotKey)) == want)
            return static_cast<int>(row);
    return -1;
}

// A transfer's abort ends at this boundary: it must never unwind through the interpreter.
APIRET Transfer(ULONG argc, PRXSTRING argv, PRXSTRING ret, int (*run)(int row))
{
    if (argc != 2)
        return BadCall;
    // An unknown protocol letter ends the call with an empty result and no transfer.
    const int row = ProtocolRowOf(Arg(argv, 0));
    if (row < 0)
        return Result(ret, "");
    const std::string list = Arg(argv, 1);
    // The file list is set for the transfer routine and cleared afterwards, also when the transfer
    // throws.
    SetScriptFileList(list.c_str());
    try {
        (void)run(row);
    } catch (...) {
    }
    SetScriptFileList("");
    return Result(ret, "");
}

SCRIPT_FN(SendFilesVR) { return Transfer(argc, argv, ret, SendWithRow); }
SCRIPT_FN(ReceiveFilesVR) { return Transfer(argc, argv, ret, ReceiveWithRow); }

SCRIPT_FN(ExitVR)
{
    if (argc > 1)
        return BadCall;
    // Any argument other than DTRUP, compared without case, lowers DTR before the program ends; no
    // argument leaves DTR as it is.
    if (argc == 1 && strcasecmp(Arg(argv, 0).c_str(), "DTRUP") != 0)
        LowerDtr();
    EndProgram();
}

SCRIPT_FN(DelayVR)
{
    if (argc != 1)
        return BadCall;
    // DelayVR counts milliseconds and SleepVR seconds. Both go through ScriptSleep, so a halt cuts
    // them short.
    ScriptSleep(LeadingNumber(Arg(argv, 0)));
    return Result(ret, "");
}

SCRIPT_FN(SleepVR)
{
    if (argc != 1)
        return BadCall;
    ScriptSleep(LeadingNumber(Arg(argv, 0)) * 1000);
    return Result(ret, "");
}

SCRIPT_FN(WaitTimeVR)
{
    if (argc != 2)
        return BadCall;
    const long hour = LeadingNumber(Arg(argv, 0));
    const long minute = LeadingNumber(Arg(argv, 1));
    // The receive gate is held open for the whole wait and released when open goes out of scope.
    GateHold open(GATE_RECEIVE, GateHold::Open);
    // Only hour and minute are compared, so the wait ends within the first matching minute. The
    // script time-out does not apply, and a time that never occurs waits until halted.
    while (!ScriptHalting()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        if (local.tm_hour == hour && local.tm_min == minute)
            break;
        // Keys are served through the keyboard loop while waiting; the 15 ms sleep happens only
        // when no key was handled.
        if (!(ScriptSeams.serveKey && ScriptSeams.serveKey()))
            SleepMs(15);
    }
    return Result(ret, "");
}

SCRIPT_FN(SendBreakVR)
{
    if (argc != 0)
        return BadCall;
    SendBreak();
    return Result(ret, "");
}

SCRIPT_FN(AnsiColorVR)
{
    if (argc != 2)
        return BadCall;
    const long fg = LeadingNumber(Arg(argv, 0)), bg = LeadingNumber(Arg(argv, 1));
    // A nonzero return from SendAnsiColor shows the accepted ranges; the script still gets an
    // empty result, not an error.
    if (SendAnsiColor(static_cast<int>(fg), static_cast<int>(bg)) != 0)
        ShowTerminalMessage("AnsiColorVR: colours are 0 to 15 on 0 to 7\n\r");
    return Result(ret, "");
}

SCRIPT_FN(DumpScreenVR)
{
    if (argc != 1 || !ScriptSeams.dumpScreen)
        return BadCall;
    ScriptSeams.dumpScreen(Arg(argv, 0).c_str());
    return Result(ret, "");
}

SCRIPT_FN(LogVR)
{
    if (argc != 1)
        return BadCall;
    // Written only while the log is open. The text goes through a "%s" format, so percent signs in
    // it print literally.
    if (LogIsOpen())
        LogLine("%s", Arg(argv, 0).c_str());
    return Result(ret, "");
}

SCRIPT_FN(FlushBufferVR)
{
    if (argc != 0)
        return BadCall;
    FlushPort();
    return Result(ret, "");
}

SCRIPT_FN(HangUpVR)
{
    if (argc != 0)
        return BadCall;
    // When HangUp does not return 1, the configured modem hang-up string is sent, paced.
    if (HangUp() != 1)
        SendPaced(Config.ModemHangup);
    return Result(ret, "");
}

SCRIPT_FN(SetVR)
{
    if (argc < 2 || argc > 3)
        return BadCall;
    const std::string third = argc == 3 ? Arg(argv, 2) : std::string();
    std::string refusal;
    // The third argument is passed as a pointer only when present. A refusal is shown on the
    // terminal, and the script still gets an empty result.
    if (!SetScriptVariable(Arg(argv, 0), Arg(argv, 1), argc == 3 ? &third : nullptr, refusal))
        ShowTerminalMessage((refusal + "\n\r").c_str());
    return Result(ret, "");
}

SCRIPT_FN(GetVR)
{
    if (argc != 1)
        return BadCall;
    return Result(ret, GetScriptVariable(Arg(argv, 0)));
}

}

const std::vector<ScriptFunction> &ScriptFunctionList()
{
    // Built once on first call; the order of this list is the registration order.
    static const std::vector<ScriptFunction> list = {
        {"SetVR", SetVR}, {"GetVR", GetVR}, {"DispVR", DispVR}, {"SendVR", SendVR},
        {"DiseVR", DiseVR}, {"FindVR", FindVR}, {"GetKeyVR", GetKeyVR},
        {"GetKeyLocalVR", GetKeyLocalVR}, {"GetKeyRemoteVR", GetKeyRemoteVR},
        {"GetStrVR", GetStrVR}, {"GetStrLocalVR", GetStrLocalVR},
        {"GetStrRemoteVR", GetStrRemoteVR}, {"DialVR", DialVR}, {"ClrscrVR", ClrscrVR},
        {"SendFilesVR", SendFilesVR}, {"ReceiveFilesVR", ReceiveFilesVR}, {"ExitVR", ExitVR},
        {"DelayVR", DelayVR}, {"SleepVR", SleepVR}, {"WaitTimeVR", WaitTimeVR},
        {"SendBreakVR", SendBreakVR}, {"AnsiColorVR", AnsiColorVR},
        {"DumpScreenVR", DumpScreenVR}, {"LogVR", LogVR}, {"FlushBufferVR", FlushBufferVR},
        {"HangUpVR", HangUpVR},
    };
    return list;
}

// "^a" and "^A" both give 'A' - 64 = 1, "^[" gives 27 and "^^" gives one caret; a caret that is
// the last character is kept as it is.
std::string ExpandCarets(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == '^' ? '^'
                               : static_cast<char>(std::toupper(static_cast<unsigned char>(next)) - 64);
        } else {
            out += text[i];
        }
    }
    return out;
}

void ScriptSend(const std::string &text)
{
    // Before each character the thread yields and a halt is checked, so a long send stops between
    // bytes.
    for (size_t i = 0; i < text.size(); ++i) {
        std::this_thread::yield();
        if (ScriptHalting())
            return;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '^' && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            // Only a letter after a caret becomes a control character ("^m" sends 13). After any
            // other character the caret is sent as is, and the following character is handled on
            // the next pass.
            if (std::isalpha(next)) {
                SendByte(static_cast<uint8_t>(std::toupper(next) - 64));
                ++i;
                continue;
            }
            // "^~" sends nothing and waits 500 ms instead.
            if (next == '~') {
                SleepMs(500);
                ++i;
                continue;
            }
        }
        SendByte(c);
    }
}

// Skips leading whitespace and accepts one sign. Accumulation stops once the value reaches
// 100000000, so the magnitude never exceeds 999999999 and cannot overflow a long. " -42x" gives
// -42 and "abc" gives 0.
long LeadingNumber(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}
